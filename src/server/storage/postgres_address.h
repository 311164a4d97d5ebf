#pragma once
// The PostgreSQL address an operator gives the server. A password in it would be
// on the command line, where every user of the machine sees it (ps), so the
// address may come from a file only its owner can read; libpq's own password file
// (PGPASSFILE, ~/.pgpass) works as well, for an address without a password.

#include <string>

namespace nearbeam {

// The address in the file: its first line that is not empty, without the spaces
// around it. False with the reason when the file cannot be read, holds no
// address, or can be read or written by others than its owner (as libpq
// ignores such a password file, the server refuses it: mode 0600 or 0400).
bool readDatabaseFile(const std::string& path, std::string& address, std::string& error);

// True when the address holds a password ("postgresql://user:secret@host/db" or
// "...?password=secret").
bool addressHoldsPassword(const std::string& address);

} // namespace nearbeam
