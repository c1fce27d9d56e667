// The help text of WILDROLL: twelve lines of 51 characters, written in the
// order of Lines (the blank line four times). Each literal holds the text of
// its line without the blanks that fill it to the full width; they are
// added as each line is written, which spares the DOS program the bytes.
#pragma once

namespace wildroll::help {

constexpr int Width = 51;

constexpr char Intro[] = " THIS PROGRAM DISPLAYS THE FILE NAMES BASED ON A";
constexpr char IntroEnd[] = " PARAMETER PASSED TO IT.";
constexpr char BlankLine[] = "";
constexpr char ExampleHeading[] = " FOR EXAMPLE:";
constexpr char Example[] = "               WILDROLL *.CBL";
constexpr char ExampleMeaning[] = "WOULD DISPLAY ALL FILE NAMES WITH AN EXTENSION OF";
constexpr char ExampleMeaningEnd[] = "CBL.";
constexpr char Result[] = "  ERRORLEVEL WILL EQUAL THE NUMBER OF FILE NAMES";
constexpr char ResultEnd[] = "  DISPLAYED.";

constexpr const char* Lines[] = {
    Intro,
    IntroEnd,
    BlankLine,
    ExampleHeading,
    Example,
    BlankLine,
    ExampleMeaning,
    ExampleMeaningEnd,
    BlankLine,
    Result,
    ResultEnd,
    BlankLine,
};

} // namespace wildroll::help
