#pragma once
// Rostermill's program-wide data, alive for the whole process and shared by the main
// window, the import run and the department dialog. The program keeps one; tests make
// their own.
#include "rostermill/run/DepartmentRecord.h"

#include <string>

namespace rostermill {

struct RostermillState {
    std::string DepartmentList;  // as last read from the settings file or built by the dialog
    PieceTable ListPieces;       // filled by SplitList
    int PieceCount = 0;
    DepartmentTable ChosenDepartments;  // filled by PairDepartments
    int ChosenCount = 0;
    DepartmentTable AvailableDepartments;  // every BioStar department, for the dialog

    // Set by the Cancel button; the run asks "Cancel Import ?" when it finds it set and
    // clears it when the user says No, and when the run ends. Never cleared at the start of
    // a run.
    bool cancelRequested = false;
};

}  // namespace rostermill
