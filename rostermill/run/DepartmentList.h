#pragma once
// The chosen departments as the settings file stores them: pieces each followed by ",",
// code and name alternating, code first ("3,Sales,7,Workshop,").
//
// A name that holds the separator is stored in a second form that lists written before
// never hold: its code piece starts with "%" and its name has "%" written as "%25" and ","
// as "%2C" ("%9,Sales%2C North,"). A code written by the dialog is always a decimal number,
// so a list without a "%" in front of a code reads exactly as it always did, and every name
// without a separator, one holding "%" included, is written as it always was.
//
//   splitList(state.listPieces, state.pieceCount, state.departmentList, ',');
//   pairDepartments(state.chosenDepartments, 999, state.chosenCount, state.listPieces, 999,
//                   state.pieceCount);
#include "rostermill/run/DepartmentRecord.h"

#include <string>

namespace rostermill {

inline constexpr char kDepartmentSeparator = ',';

// Empties all entries, then stores each piece of text before a separator. A remaining
// text without a separator (a hand-edited list, or one cut short on reading) is taken as
// the last piece. Pieces beyond the table's 1000th are dropped. The text is not changed.
void splitList(PieceTable& pieces, int& pieceCount, const std::string& text, char separator);

// Empties destination entries 0..highestDestination, then fills entry k from pieces 2k
// (code) and 2k+1 (name) for each whole pair among the first pieceCount pieces (an odd
// count drops its last piece), decoding the second form above; sets chosenCount.
void pairDepartments(DepartmentTable& destination, int highestDestination, int& chosenCount, const PieceTable& pieces,
                     int highestPiece, int pieceCount);

// The stored text for the first count records, as the department dialog saves it.
std::string buildDepartmentList(const DepartmentTable& records, int count);

}  // namespace rostermill
