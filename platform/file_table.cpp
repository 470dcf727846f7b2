/*
 * Destroying the table runs closeAll, the same path an explicit call takes.
 */
#include "platform/file_table.h"

namespace pk {

FileTable::~FileTable() { closeAll(); }

void FileTable::closeAll() {}

}  // namespace pk
