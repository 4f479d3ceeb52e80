/*
 * Holds the SQL the import run puts to the attendance database and binds one user's values to it.
 * Each text function hands out a constant StatementText, and the set functions fill a prepared
 * statement by parameter name. A name therefore has to read the same in the SQL, in the parameter
 * list and in the set function. A table's insert and look-up take their key from the same user
 * field, so that the look-up asks for exactly the key the insert would write.
 */
#include "rostermill/run/AttendanceStatements.h"

#include "rostermill/run/ImportValues.h"

namespace rostermill {

namespace {
using platform::ParameterKind;

// Serves both as the discharge date of an employee and as the expiry date of a card, so changing
// it moves both.
constexpr std::chrono::year_month_day kFarFuture{std::chrono::year{2050}, std::chrono::December, std::chrono::day{31}};
}  // namespace

const StatementText& employeeInsertText() {
    // Built at the first call and kept until the program ends, so callers may hold on to the
    // reference. The column list, the VALUES list and the parameters name the same fourteen
    // columns; a new one has to go into all three and into setEmployeeValues.
    static const StatementText text{
        "EMP",
        {"INSERT INTO EMP", "(EMP_NO,NAME,SURNAME,OCCUPATION,COST_CENTRE,GRADE,WORKPATTERN,",
         " DISCHARGED,EMPLOYMENT_DATE,DISCHARGE_DATE,DEPARTMENT,COMPANY,HOLIDAYCALENDAR,ISACTIVE)", "VALUES",
         "(:EMP_NO,:NAME,:SURNAME,:OCCUPATION,:COST_CENTRE,:GRADE,:WORKPATTERN,",
         " :DISCHARGED,:EMPLOYMENT_DATE,:DISCHARGE_DATE,:DEPARTMENT,:COMPANY,:HOLIDAYCALENDAR,:ISACTIVE)"},
        {{"EMP_NO", ParameterKind::Text},
         {"NAME", ParameterKind::Text},
         {"SURNAME", ParameterKind::Text},
         {"OCCUPATION", ParameterKind::Text},
         {"COST_CENTRE", ParameterKind::Text},
         {"GRADE", ParameterKind::Text},
         {"WORKPATTERN", ParameterKind::Text},
         {"DISCHARGED", ParameterKind::Text},
         {"EMPLOYMENT_DATE", ParameterKind::Date},
         {"DISCHARGE_DATE", ParameterKind::Date},
         {"DEPARTMENT", ParameterKind::Text},
         {"COMPANY", ParameterKind::Text},
         {"HOLIDAYCALENDAR", ParameterKind::Text},
         {"ISACTIVE", ParameterKind::Text}}};
    return text;
}

const StatementText& cardInsertText() {
    static const StatementText text{"BUTTON",
                                    {"INSERT INTO BUTTON", "(BUTTON_NUMBER,BUTTON_HLDR,EXPIRY_DATE)", "VALUES",
                                     "(:BUTTON_NUMBER,:BUTTON_HLDR,:EXPIRY_DATE)"},
                                    {{"BUTTON_NUMBER", ParameterKind::Text},
                                     {"BUTTON_HLDR", ParameterKind::Text},
                                     {"EXPIRY_DATE", ParameterKind::Date}}};
    return text;
}

const StatementText& departmentInsertText() {
    static const StatementText text{"DEPARTMENTS",
                                    {"INSERT INTO DEPARTMENTS", "(CODE,DESCRIPTION)", "VALUES", "(:CODE,:DESCRIPTION)"},
                                    {{"CODE", ParameterKind::Text}, {"DESCRIPTION", ParameterKind::Text}}};
    return text;
}

// ID_NUMBER is set by none of the functions below, so setEmployeeValues does not fit this
// statement.
const StatementText& employeeUpdateText() {
    static const StatementText text{
        "EMP",
        {"UPDATE EMP SET NAME =:NAME, SURNAME =:SURNAME, ID_NUMBER =:ID_NUMBER WHERE EMP_NO =:EMP_NO"},
        {{"NAME", ParameterKind::Text},
         {"SURNAME", ParameterKind::Text},
         {"ID_NUMBER", ParameterKind::Text},
         {"EMP_NO", ParameterKind::Text}}};
    return text;
}

const StatementText& employeeLookupText() {
    // SELECT 1 reads no column: whether a row comes back is the whole answer.
    static const StatementText text{
        "EMP", {"SELECT 1 FROM EMP WHERE EMP_NO = :EMP_NO"}, {{"EMP_NO", ParameterKind::Text}}};
    return text;
}

const StatementText& cardLookupText() {
    static const StatementText text{"BUTTON",
                                    {"SELECT 1 FROM BUTTON WHERE BUTTON_NUMBER = :BUTTON_NUMBER"},
                                    {{"BUTTON_NUMBER", ParameterKind::Text}}};
    return text;
}

const StatementText& departmentLookupText() {
    static const StatementText text{
        "DEPARTMENTS", {"SELECT 1 FROM DEPARTMENTS WHERE CODE = :CODE"}, {{"CODE", ParameterKind::Text}}};
    return text;
}

// Only the number, name, department code and employment date can differ between calls; the other
// columns get the same constants for everyone.
void setEmployeeValues(platform::FirebirdStatement& statement, const UserValues& user,
                       std::chrono::year_month_day employmentDate) {
    statement.setText("EMP_NO", user.employeeNumber);
    statement.setText("NAME", user.name);
    // BioStar gives a single name field, which goes whole into NAME.
    statement.setText("SURNAME", "");
    statement.setText("OCCUPATION", "01");
    statement.setText("COST_CENTRE", "01");
    statement.setText("HOLIDAYCALENDAR", "01");
    statement.setText("GRADE", "01");
    statement.setText("WORKPATTERN", "01");
    statement.setText("DISCHARGED", "N");
    statement.setText("ISACTIVE", "");
    statement.setDate("EMPLOYMENT_DATE", employmentDate);
    statement.setDate("DISCHARGE_DATE", kFarFuture);
    // The same value setDepartmentValues writes to DEPARTMENTS.CODE, which ties the employee to
    // the department's row.
    statement.setText("DEPARTMENT", user.departmentCode);
    statement.setText("COMPANY", "01");
}

// Derives the card number in one place for insert and look-up; were the two to differ, the dry run
// would miss cards that are already there.
std::string cardKeyOf(const UserValues& user) { return cardNumberFor(user.employeeNumber); }

void setCardValues(platform::FirebirdStatement& statement, const UserValues& user) {
    statement.setText("BUTTON_NUMBER", cardKeyOf(user));
    // Links the card to its employee: setEmployeeValues writes the same value to EMP_NO.
    statement.setText("BUTTON_HLDR", user.employeeNumber);
    statement.setDate("EXPIRY_DATE", kFarFuture);
}

void setDepartmentValues(platform::FirebirdStatement& statement, const UserValues& user) {
    statement.setText("CODE", user.departmentCode);
    statement.setText("DESCRIPTION", user.departmentName);
}

void setEmployeeKey(platform::FirebirdStatement& lookup, const UserValues& user) {
    lookup.setText("EMP_NO", user.employeeNumber);
}

void setCardKey(platform::FirebirdStatement& lookup, const UserValues& user) {
    lookup.setText("BUTTON_NUMBER", cardKeyOf(user));
}

void setDepartmentKey(platform::FirebirdStatement& lookup, const UserValues& user) {
    lookup.setText("CODE", user.departmentCode);
}

}  // namespace rostermill
