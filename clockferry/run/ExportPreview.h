#pragma once
// A dry run of an export: reads the settings and asks BioStar for the same events a run
// would export, and tells what the run would write (rows, lines, bytes, the "Last ID" it
// would store) without writing anything. No lock is taken, nothing unfinished is settled,
// no key is written back, no clock file, journal or error file is touched and Punchloader is
// not started, so that the settings file, the clock file and the journal stay byte for byte
// as they were. A journal left by an unfinished run is only reported: settling it never
// changes the stored "Last ID", so the numbers shown hold after it too.
//
// Refused as a run refuses (no reader, a setting that cannot enter the statement, a settings
// or clock file this process cannot write) with the run's error texts; failures end with one error and an outcome,
// never an exception.
#include "clockferry/run/ExportRun.h"
#include "common/MessageSink.h"
#include "common/ProgramEnvironment.h"
#include "common/RunFrame.h"
#include "common/RunOutcome.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace platform {
class OdbcConnection;
}

namespace clockferry {

struct ExportPreviewReport {
    ExportKind kind = ExportKind::NewClockings;
    common::RunOutcome outcome = common::RunOutcome::Failed;
    std::string clockFilePath;
    std::int64_t rowsRead = 0;
    std::int64_t linesToWrite = 0;
    std::uint64_t bytesToWrite = 0;  // line ends included
    std::map<std::int64_t, std::int64_t> skippedWithoutDirection;
    std::optional<std::uint32_t> lastIdNow;
    std::optional<std::uint32_t> lastIdToStore;  // new clockings only
    bool punchLoaderWouldStart = false;
    bool unfinishedExportWaiting = false;  // a journal the next run settles first
    double seconds = 0;
};

// "Clockferry dry run: new clockings; rows read 3; lines it would write 3 (129 bytes) to
// "/x/Clocks.dat"; Last ID 1000 -> 1003 would be stored; Punch Loader would not be started;
// 0.1 s; nothing written (exit status 0)".
std::string describeExportPreview(const ExportPreviewReport& report);

class ExportPreview {
public:
    ExportPreview(common::ProgramEnvironment environment, platform::OdbcConnection& connection,
                  common::MessageSink& messages);

    // The run line is logged as an unattended run's line is.
    common::RunOutcome run(const ExportRequest& request);
    const ExportPreviewReport& lastReport() const { return report_; }

private:
    common::RunOutcome previewOnce(const ExportRequest& request);
    std::optional<EventQuerySettings> checkSettings(const ExportRunSettings& settings, ReaderTable& readers,
                                                    common::RunOutcome& refusal);
    bool filesCanBeWritten(const ExportRunSettings& settings);
    void countLines(const ExportRequest& request, const EventQuerySettings& statement,
                    const ExportRunSettings& settings, const ReaderTable& readers);

    common::ProgramEnvironment environment_;
    platform::OdbcConnection& connection_;
    common::MessageSink& messages_;
    bool cancelRequested_ = false;  // nobody can ask for a cancel; the frame wants the flag
    common::RunFrame frame_;
    ExportPreviewReport report_;
};

}  // namespace clockferry
