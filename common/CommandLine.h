#pragma once
// The command line of the Qt-free programs, the same way for both: --help and --version
// answered, a command required, and a missing, unknown or mistyped word or option answered at
// once with the usage and status 2 (refused settings), never a wait for input nobody asked
// for. Include it only from a command's main(): it brings CLI11.
//
//   CLI::App app{"...", "clockferry"};
//   app.add_subcommand("export", "...");
//   if (auto status = common::parseCommandLine(app, argc, argv, version, "export")) return *status;
#include "common/ExitStatus.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <optional>
#include <string>

namespace common {

// The status to end with at once (help, version, a refused command line), or nothing when a
// command was given and parsed.
inline std::optional<int> parseCommandLine(CLI::App& app, int argc, char** argv, const std::string& version,
                                           StatusListFor program) {
    app.set_version_flag("--version", version);
    app.footer(exitStatusHelp(program));
    // Checked after the parse, so that a mistyped word is named as such rather than taken for
    // a missing one.
    app.require_subcommand(0, 1);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kExitRefusedSettings;
    }
    if (app.get_subcommands().empty()) {
        std::fputs(("A command is required\n" + app.help()).c_str(), stderr);
        return kExitRefusedSettings;
    }
    return std::nullopt;
}

// Refused as CLI11 refuses an unexpected argument, but without repeating it: a command that
// reads a secret from standard input may have been given it as an argument by mistake.
//   refuseUnexpectedSecret(*command, "may be a password", "the password")
inline int refuseUnexpectedSecret(const CLI::App& command, const std::string& whatItMay, const std::string& secret) {
    std::fputs(("The following argument was not expected and is not repeated here, since it " + whatItMay + "; " +
                secret + " is read from standard input\n" + command.help())
                   .c_str(),
               stderr);
    return kExitRefusedSettings;
}

}  // namespace common
