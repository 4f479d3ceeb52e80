#pragma once
// The loopback Firebird server that scripts/firebird-server starts, as tests reach it: is it
// listening, SYSDBA's password from the file the package wrote, and shutting a database
// down on it (and back online) with every attachment forced off.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace testing_support {

inline constexpr const char* kSysdbaPasswordFile = "/etc/firebird/3.0/SYSDBA.password";

inline bool firebirdServerListens() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(3050);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return open;
}

// ISC_PASSWORD="..." from the file the package wrote; empty when it cannot be read.
inline std::string sysdbaPassword() {
    std::ifstream in(kSysdbaPasswordFile);
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "ISC_PASSWORD=";
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

// Shuts the database at service down with every attachment forced off, the way a lost
// connection looks to the client (online = false), or brings it back. True when gfix
// succeeded. The password goes to gfix through its environment, never on a command line.
inline bool setDatabaseOnline(const std::string& service, const std::string& sysdba, bool online) {
    ::setenv("ISC_USER", "SYSDBA", 1);
    ::setenv("ISC_PASSWORD", sysdba.c_str(), 1);
    const std::string command =
        "gfix " + std::string(online ? "-online" : "-shut full -force 0") + " '" + service + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ::unsetenv("ISC_PASSWORD");
    ::unsetenv("ISC_USER");
    return status == 0;
}

}  // namespace testing_support
