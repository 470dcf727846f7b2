// The Linux calls the core makes that the browser's C library lacks, as a system without
// them answers: the processor affinity is not known (the core then leaves its threads where
// they are), and space is allocated through posix_fallocate.
#include <errno.h>
#include <fcntl.h>
#include <sched.h>

extern "C" {

int sched_getcpu(void) {
  errno = ENOSYS;
  return -1;
}

int sched_getaffinity(pid_t, size_t, cpu_set_t*) {
  errno = ENOSYS;
  return -1;
}

int sched_setaffinity(pid_t, size_t, const cpu_set_t*) {
  errno = ENOSYS;
  return -1;
}

int __sched_cpucount(size_t size, const cpu_set_t* set) {
  int count = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(set);
  for (size_t i = 0; i < size; ++i) {
    for (unsigned char b = bytes[i]; b != 0; b &= static_cast<unsigned char>(b - 1)) ++count;
  }
  return count;
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
  if (mode != 0) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const int failure = posix_fallocate(fd, offset, length);
  if (failure == 0) return 0;
  errno = failure;
  return -1;
}
}
