#pragma once
// Rostermill's program-wide data, alive for the whole process and shared by the main
// window, the import run and the department dialog. The program keeps one; tests make
// their own.
#include "rostermill/run/DepartmentRecord.h"

#include <string>

namespace rostermill {

struct RostermillState {
    std::string departmentList;  // as last read from the settings file or built by the dialog
    PieceTable listPieces;       // filled by splitList
    int pieceCount = 0;
    DepartmentTable chosenDepartments;  // filled by pairDepartments
    int chosenCount = 0;
    DepartmentTable availableDepartments;  // every BioStar department, for the dialog

    // Set by the Cancel button; the run asks "Cancel Import ?" when it finds it set and
    // clears it when the user says No, and when the run ends. Never cleared at the start of
    // a run.
    bool cancelRequested = false;
};

}  // namespace rostermill
