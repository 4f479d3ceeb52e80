#pragma once
// Some ODBC drivers repeat the connection string in their messages; a password must not
// reach a box or a log that way. Every BioStar failure text passes through here when it
// becomes an OdbcError, so each window shows it masked without doing anything itself.
#include <string>

namespace platform {

// Masks every value after "PWD=" or "Password=" (any letter case), braced or plain, up to
// the end of its pair. An empty value is left as it is.
std::string maskMessagePasswords(std::string message);

}  // namespace platform
