/* The least a process costs on this machine, to hold polariskop-cli --version against. */
#include <stdio.h>

int main(void) {
  puts("hello, world");
  return 0;
}
