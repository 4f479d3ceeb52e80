#include "rostermill/run/AttendanceStatements.h"

namespace rostermill {

namespace {
using platform::ParameterKind;
}

const StatementText& employeeInsertText() {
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

}  // namespace rostermill
