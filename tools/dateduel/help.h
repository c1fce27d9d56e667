// The help text of DATEDUEL: constant fields, each literal holding all the
// characters of its field. Thirteen lines of 51 characters, then one blank
// line of 50, a field of its own.
#pragma once

namespace dateduel::help {

constexpr int Width = 51;
constexpr int LastWidth = 50;

constexpr char Title[Width + 1] = "                     DATEDUEL                      ";
constexpr char BlankLine[Width + 1] = "                                                   ";
constexpr char Purpose[Width + 1] = "DATEDUEL WILL COMPARE THE FILE DATE AND TIME OF TWO";
constexpr char Findings[Width + 1] = "FILES AND SET AN ERRORLEVEL BASED ON THE FINDINGS. ";
constexpr char Heading[Width + 1] = "THE ERRORLEVEL SET IS AS FOLLOWS:                  ";
constexpr char NoSecondName[Width + 1] = "   9 - TWO FILE NAMES WERE NOT SPECIFIED ON THE    ";
constexpr char NoSecondNameEnd[Width + 1] = "       COMMAND LINE.                               ";
constexpr char SecondMissing[Width + 1] = "   8 - COULD NOT FIND THE SECOND FILE SPECIFIED.   ";
constexpr char FirstMissing[Width + 1] = "   7 - COULD NOT FIND THE FIRST FILE SPECIFIED.    ";
constexpr char SizesDiffer[Width + 1] = "   6 - FILES ARE DIFFERENT BUT SAME DATE & TIME    ";
constexpr char SecondNewer[Width + 1] = "   2 - FILE TWO IS MORE CURRENT THAN FILE ONE.     ";
constexpr char FirstNewer[Width + 1] = "   1 - FILE ONE IS MORE CURRENT THAN FILE TWO.     ";
constexpr char SameStamp[Width + 1] = "   0 - FILE ONE AND TWO HAVE THE SAME DATE & TIME. ";
constexpr char LastBlankLine[LastWidth + 1] = "                                                  ";

// The lines of width 51, in order; LastBlankLine follows them.
constexpr const char* Lines[] = {
    Title,
    BlankLine,
    Purpose,
    Findings,
    Heading,
    NoSecondName,
    NoSecondNameEnd,
    SecondMissing,
    FirstMissing,
    SizesDiffer,
    SecondNewer,
    FirstNewer,
    SameStamp,
};

} // namespace dateduel::help
