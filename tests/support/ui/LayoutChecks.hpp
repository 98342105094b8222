// What a user sees go wrong when texts grow: a part that reaches past the column it stands in
// (and so cannot be reached without horizontal scrolling), a text cut off without an ellipsis,
// two texts drawn over each other. Each check answers one line per fault, naming the widget, so
// a failing test says what broke.
//
//   EXPECT_THAT(partsOutside(*viewport, *panel), IsEmpty());
//   EXPECT_THAT(cutTexts(*panel), IsEmpty());
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace bramlet::test {

// Shown descendants of `root` (and `root` itself) whose left or right edge lies outside the
// horizontal extent of `column`.
std::vector<std::string> partsOutside(const QWidget& column, const QWidget& root);

// Shown labels, badges and buttons under `root` whose text does not fit the room they were
// given (and was not shortened with "…"), or that an ancestor below `root` clips (scrolling a
// line out of a viewport is not clipping it).
std::vector<std::string> cutTexts(const QWidget& root);

// Pairs of shown labels, badges and buttons under `root` whose rectangles overlap where they
// are in view (a line scrolled out of a list lies under what follows the list).
std::vector<std::string> overlappingTexts(const QWidget& root);

} // namespace bramlet::test
