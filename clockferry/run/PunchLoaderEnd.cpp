/*
 * Turns the way a started program ended into a run line text, a failure verdict and an error box
 * text. All three branch on the same kind, and the box text is empty for just those ends that
 * punchLoaderFailed does not count as failures.
 */
#include "clockferry/run/PunchLoaderEnd.h"

namespace clockferry {

namespace {

using Kind = platform::ProgramEnd::Kind;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string signalText(const platform::ProgramEnd& end) {
    return "signal " + std::to_string(end.signal) + " (" + end.cause + ")";
}

}  // namespace

// An empty end means that no start was tried, while Kind::NotStarted means that one was tried and
// failed with a cause.
std::string punchLoaderRunText(const std::optional<platform::ProgramEnd>& end) {
    if (!end) return "Punch Loader not started";
    switch (end->kind) {
        case Kind::NotStarted: return "Punch Loader could not be started: " + end->cause;
        case Kind::Exited: return "Punch Loader started, exit status " + std::to_string(end->exitStatus);
        case Kind::Signalled: return "Punch Loader started, ended by " + signalText(*end);
        case Kind::StillRunning:
            return "Punch Loader started, still running as process " + std::to_string(end->processId) +
                   " (not waited for)";
    }
    return "Punch Loader started";
}

// A program still running has no exit status yet, so it is not counted as failed.
bool punchLoaderFailed(const platform::ProgramEnd& end) {
    return end.kind == Kind::NotStarted || end.kind == Kind::Signalled ||
           (end.kind == Kind::Exited && end.exitStatus != 0);
}

std::string punchLoaderFailureText(const platform::ProgramEnd& end, const std::string& program,
                                   const std::string& clockFilePath, bool lastIdStored) {
    std::string text = "Punch Loader " + quoted(program);
    switch (end.kind) {
        case Kind::NotStarted: text += " could not be started: " + end.cause + "."; break;
        case Kind::Exited:
            if (end.exitStatus == 0) return {};
            text += " ended with exit status " + std::to_string(end.exitStatus) + ".";
            break;
        case Kind::Signalled: text += " was ended by " + signalText(end) + "."; break;
        case Kind::StillRunning: return {};
    }
    // With lastIdStored the sentence reads 'the clock file "x" and "Last ID" were saved',
    // otherwise 'the clock file "x" was saved'.
    text += std::string(" The clockings stay exported: the clock file ") + quoted(clockFilePath) +
            (lastIdStored ? " and \"Last ID\" were" : " was") +
            " saved before Punch Loader was started. Load that file with Punch Loader by hand; do not export "
            "them again.";
    return text;
}

}  // namespace clockferry
