#pragma once

#include <string>

class CTabLayoutUI;

// The slide show of a game's details ("GraphUI", one page per picture). Its tag holds the index of the
// slide shown, whoever turned it: the main window's timer or the user.

// Shows the slide `step` away from the one shown, round the ends either way; false without slides.
bool StepSlide(CTabLayoutUI& slides, int step);

// Where the show is, for the user: "2 / 5" for the second of five slides.
std::string SlidePositionText(int index, int count);
