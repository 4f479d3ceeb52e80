#include "common/ProgressText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace common {

namespace {

// A bar narrower than this tells nothing; one wider only takes room from the figures.
constexpr int kNarrowestBar = 10;
constexpr int kWidestBar = 40;

std::int64_t wholeSeconds(double seconds) {
    if (!(seconds > 0)) return 0;  // also NaN
    if (seconds > 1e12) return 1'000'000'000'000;
    return std::llround(seconds);
}

std::string twoDigits(std::int64_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", static_cast<int>(value));
    return text;
}

std::optional<double> rateOf(const ProgressFigures& figures) {
    if (!(figures.seconds > 0) || figures.done < 0) return std::nullopt;
    return static_cast<double>(figures.done) / figures.seconds;
}

std::string rateText(double rowsPerSecond) {
    char text[32];
    // Below ten a row a second the fraction still says something ("0.25 rows/s").
    if (rowsPerSecond < 9.5)
        std::snprintf(text, sizeof text, "%.2g rows/s", rowsPerSecond);
    else
        std::snprintf(text, sizeof text, "%.0f rows/s", rowsPerSecond);
    return text;
}

std::int64_t percentOf(const ProgressFigures& figures) {
    const std::int64_t done = std::clamp<std::int64_t>(figures.done, 0, figures.total);
    return static_cast<std::int64_t>(static_cast<double>(done) * 100.0 / static_cast<double>(figures.total));
}

// The time the rows still to do take at the rate so far; none while no row is done, or
// when the total is unknown or already passed.
std::optional<double> secondsLeft(const ProgressFigures& figures) {
    const std::optional<double> rate = rateOf(figures);
    if (figures.total <= 0 || figures.done <= 0 || figures.done >= figures.total || !rate || !(*rate > 0))
        return std::nullopt;
    return static_cast<double>(figures.total - figures.done) / *rate;
}

std::string leftText(double seconds) { return "about " + durationText(seconds) + " left"; }

std::string joined(const std::vector<std::string>& pieces, std::size_t count, const char* separator) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += separator;
        text += pieces[i];
    }
    return text;
}

std::string fitted(std::string text, int columns) {
    const std::size_t room = columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
    if (text.size() > room) text.resize(room);
    return text;
}

}  // namespace

std::string durationText(double seconds) {
    const std::int64_t whole = wholeSeconds(seconds);
    if (whole < 60) return std::to_string(whole) + " s";
    if (whole < 3600) return std::to_string(whole / 60) + " min " + twoDigits(whole % 60) + " s";
    // Past an hour the seconds are noise; the minutes round.
    const std::int64_t minutes = (whole + 30) / 60;
    return std::to_string(minutes / 60) + " h " + twoDigits(minutes % 60) + " min";
}

std::string progressLine(const ProgressFigures& figures) {
    std::string line = std::to_string(figures.done);
    if (figures.total > 0)
        line += " of " + std::to_string(figures.total) + " rows (" + std::to_string(percentOf(figures)) + "%)";
    else
        line += " rows";
    if (const auto rate = rateOf(figures)) line += ", " + rateText(*rate);
    if (const auto left = secondsLeft(figures)) line += ", " + leftText(*left);
    return line;
}

std::string progressBar(const ProgressFigures& figures, int columns) {
    if (columns <= 1) return {};
    const int room = columns - 1;
    std::vector<std::string> pieces;
    if (figures.total > 0) {
        pieces.push_back(std::to_string(figures.done) + "/" + std::to_string(figures.total) + " rows");
        pieces.push_back(std::to_string(percentOf(figures)) + "%");
    } else {
        pieces.push_back(std::to_string(figures.done) + " rows");
    }
    if (const auto rate = rateOf(figures)) pieces.push_back(rateText(*rate));
    if (const auto left = secondsLeft(figures)) pieces.push_back(leftText(*left));

    // The time left goes first, then the rate, the percentage; the counts stay, cut if need be.
    std::size_t kept = pieces.size();
    while (kept > 1 && static_cast<int>(joined(pieces, kept, "  ").size()) > room) --kept;
    const std::string text = joined(pieces, kept, "  ");

    const int barCells = std::min(kWidestBar, room - static_cast<int>(text.size()) - 3);
    if (figures.total <= 0 || barCells < kNarrowestBar) return fitted(text, columns);
    const auto filled = static_cast<int>(percentOf(figures) * barCells / 100);
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(barCells - filled), '.') + "] " + text;
}

std::string waitingLine(double seconds) { return "waiting for BioStar (" + durationText(seconds) + ")"; }

std::string waitingStatus(double seconds, int columns) {
    static constexpr char kSpinner[] = {'|', '/', '-', '\\'};
    // A quarter turn at each redraw of a tenth of a second.
    const auto step = static_cast<std::int64_t>(seconds > 0 ? seconds * 10 : 0);
    return fitted(std::string(1, kSpinner[step % 4]) + " " + waitingLine(seconds), columns);
}

}  // namespace common
