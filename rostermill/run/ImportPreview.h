#pragma once
// A dry run of an import: reads the settings, asks BioStar for the same users and attaches
// to the attendance database as a run does, and tells for every user what the run would do
// (employee, card and department added or already there, no employee number, a value the
// database would refuse) without writing anything.
//
// "Already there" is looked up with a query on each insert's key (the key whose uniqueness
// makes the insert fail), all in one read-only read committed transaction that is rolled
// back; the keys the dry run itself would have added are kept too, so that a second user
// with the same key counts as already there, as the run's second insert would be. A value
// longer than its column (the lengths Firebird describes for the prepared, never executed,
// inserts) counts as refused, as the run would count it. The statements the run prepares
// are prepared too, so that a database the run could not use fails the same way.
//
// Nothing is written: no insert or update, no generator, no settings key written back (the
// plain reads, not the run's read-and-keep), no entry in the run history (as the export's
// dry run), and no import lock taken: the dry run writes nothing that another import could
// meet, and an import in progress elsewhere only makes its counts those of the moment.
// The attendance database's data stays as it was; the attach itself may still update the
// file's header page, as any attach does.
//
// Refused as a run refuses (a settings file that cannot be written, too many departments, an
// employee number field or department code that cannot enter the query) with the run's
// texts and exit statuses; failures end with one error and an outcome, never an exception.
// A dry run that finds values the database would refuse ends as ValuesRefused (exit status
// 7), as the run would.
#include "common/ProgramEnvironment.h"
#include "common/RunFrame.h"
#include "common/RunOutcome.h"
#include "rostermill/run/ImportHost.h"
#include "rostermill/run/ImportRun.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {
class OdbcConnection;
class FirebirdDatabase;
class FirebirdStatement;
}  // namespace platform

namespace rostermill {

struct ImportPreviewReport {
    common::RunOutcome outcome = common::RunOutcome::Failed;
    ImportCounts counts;  // what the run would count
    std::vector<RefusedValue> refusals;
    double seconds = 0;
};

// "Rostermill dry run: rows read 120; employees 118 would be added (2 already there); ...;
// 0.4 s; nothing written (exit status 0)".
std::string describeImportPreview(const ImportPreviewReport& report);

class ImportPreview {
public:
    ImportPreview(common::ProgramEnvironment environment, platform::OdbcConnection& bioStarConnection,
                  platform::FirebirdDatabase& attendanceDatabase, ImportHost& host);
    ~ImportPreview();

    // The run line is logged as an unattended run's line is; the counts go to the log.
    common::RunOutcome run();
    const ImportPreviewReport& lastReport() const { return report_; }

private:
    // One insert of the run: the statement prepared for its declared lengths, its key's
    // look-up, and the keys this dry run would have added.
    struct Insert {
        const StatementText* text;
        const StatementText* lookupText;
        std::unique_ptr<platform::FirebirdStatement> statement;
        std::unique_ptr<platform::FirebirdStatement> lookup;
        std::set<std::string> seen;  // keys this dry run met: would have added, or found there
    };
    enum class Foreseen { Added, AlreadyThere, Refused };

    common::RunOutcome previewOnce();
    bool settingsCanBeWritten();
    std::optional<common::RunOutcome> openConnections();
    void prepareStatements();
    void countRows(const common::EmployeeColumn& column);
    Foreseen foresee(Insert& insert, const UserValues& user, const std::string& key,
                     const std::function<void(platform::FirebirdStatement&)>& setValues,
                     const std::function<void(platform::FirebirdStatement&)>& setKey);
    void letGo() noexcept;

    common::ProgramEnvironment environment_;
    platform::OdbcConnection& bioStarConnection_;
    platform::FirebirdDatabase& attendanceDatabase_;
    ImportHost& host_;
    bool cancelRequested_ = false;  // nobody can ask for a cancel; the frame wants the flag
    common::RunFrame frame_;
    RostermillState state_;
    Insert employee_;
    Insert card_;
    Insert department_;
    std::unique_ptr<platform::FirebirdStatement> employeeUpdate_;
    ImportPreviewReport report_;
};

}  // namespace rostermill
