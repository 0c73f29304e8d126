#include "app/cli/cli_commands.h"

#include "app/cli/cli_events.h"
#include "model/day_filter.h"
#include "model/details_text.h"
#include "model/local_time.h"
#include "model/text.h"
#include "model/version.h"
#include "persistence/atomic_file.h"
#include "persistence/settings_file.h"

#include <libical/ical.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace pellory::cli {

namespace {

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};

// From the event's identity (the four fields of the duplicate rule), so that a calendar that
// imports the file again updates its events instead of doubling them.
std::string eventUid(const NewsEvent& n) {
    char uid[80];
    std::snprintf(uid, sizeof uid, "%" PRId64 "-%016" PRIx64 "@pellory", toUnixSeconds(n.datetime),
                  fnv1a(newsLine(n)));
    return uid;
}

// "YYYYMMDDTHHMMSSZ" from the broken-down UTC time, for every year the format can write (1 to
// 9999). libical's own conversions give a zero date after the year 3000, so the property is
// read from its text instead.
std::optional<std::string> utcStamp(std::int64_t unixSeconds) {
    if (!isCalendarSecond(unixSeconds))
        return std::nullopt;
    const DateTimeParts p = decodeDateTime(sameReadingLocal(fromUnixSeconds(unixSeconds)));
    char text[24];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", p.year, p.month, p.day, p.hour,
                  p.minute, p.second);
    return text;
}

icalproperty* timeProperty(const char* name, const std::string& stamp) {
    return icalproperty_new_from_string((std::string(name) + ':' + stamp).c_str());
}

std::string isoDay(Day day) {
    const DateTimeParts p = decodeDateTime(LocalTime{day});
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.year, p.month, p.day);
    return text;
}

void writeAll(int fd, std::string_view bytes, std::error_code& ec) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ec.assign(errno, std::generic_category());
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Whether `output` names the settings file, by any name: the same file (a link or another path
// to it, an open descriptor of it) or, while it does not exist, the same path.
bool namesSettingsFile(const std::string& output, const std::string& settingsPath) {
    struct stat settings {};
    const bool settingsExist = ::stat(settingsPath.c_str(), &settings) == 0;
    struct stat target {};
    // /dev/fd/N names the file its descriptor has open.
    const bool exists =
        output == "-" ? ::fstat(STDOUT_FILENO, &target) == 0 : ::stat(output.c_str(), &target) == 0;
    if (exists && settingsExist)
        return target.st_dev == settings.st_dev && target.st_ino == settings.st_ino;
    return absolutePath(resolveSymlinks(output)) == absolutePath(resolveSymlinks(settingsPath));
}

// Where --output goes. Only a regular file (or a new one) is replaced, atomically; a FIFO or a
// character device is written in place, and "-", /dev/stdout and /dev/fd/N are the descriptor
// already open. Anything else is refused: a replacement would take the place of a device, a
// directory or a socket.
int writeOutput(const std::string& path, const std::string& bytes, std::size_t count,
                std::ostream& out, std::ostream& err) {
    const auto failed = [&](const std::string& why) {
        err << "pellory-cli: cannot write " << textField(path) << ": " << why << '\n';
        return 1;
    };
    std::error_code ec;
    if (path == "-" || path == "/dev/stdout" || path == "/dev/fd/1") {
        if (!(out << bytes << std::flush)) {
            const auto* checked = dynamic_cast<const CheckedOutput*>(out.rdbuf());
            return failed(checked && !checked->errorText().empty() ? checked->errorText()
                                                                   : "the output stream failed");
        }
    } else if (path.starts_with("/dev/fd/")) {
        int fd = -1;
        const std::string digits = path.substr(8);
        const auto [end, parsed] =
            std::from_chars(digits.data(), digits.data() + digits.size(), fd);
        if (parsed != std::errc() || end != digits.data() + digits.size() || fd < 0 ||
            ::fcntl(fd, F_GETFD) < 0)
            return failed("no such open descriptor");
        writeAll(fd, bytes, ec);
    } else {
        struct stat st {};
        const bool exists = ::stat(path.c_str(), &st) == 0;
        if (!exists && errno != ENOENT)
            return failed(std::strerror(errno));
        if (!exists || S_ISREG(st.st_mode)) {
            ec = replaceFileAtomically(path, bytes);
        } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd < 0)
                return failed(std::strerror(errno));
            writeAll(fd, bytes, ec);
            if (::close(fd) != 0 && !ec)
                ec.assign(errno, std::generic_category());
        } else {
            return failed(S_ISDIR(st.st_mode)   ? "it is a directory"
                          : S_ISBLK(st.st_mode) ? "it is a block device"
                                                : "it is not a file, a FIFO or a character device");
        }
    }
    if (ec)
        return failed(ec.message());
    err << count << " events written to " << textField(path) << '\n';
    return 0;
}

// A local wall-clock time in Unix seconds, by the offset in force at about that time.
std::int64_t localToUnixSeconds(LocalTime local, const AppState& state) {
    const Instant asIfUtc = sameReadingUtc(local);
    return toUnixSeconds(asIfUtc - (localTimeOf(asIfUtc, state.gmtOffset) - local));
}

icalcomponent* vevent(const NewsEvent& n, const std::string& start, const std::string& stamp) {
    icalcomponent* event = icalcomponent_new_vevent();
    icalcomponent_add_property(event, icalproperty_new_uid(eventUid(n).c_str()));
    icalcomponent_add_property(event, timeProperty("DTSTAMP", stamp));
    icalcomponent_add_property(event, timeProperty("DTSTART", start));
    icalcomponent_add_property(event, icalproperty_new_duration(icaldurationtype_from_int(300)));
    icalcomponent_add_property(event,
                               icalproperty_new_summary((n.country + " " + n.title).c_str()));
    icalcomponent_add_property(event, icalproperty_new_categories(impactWord(n.impact)));
    if (!n.details.empty())
        icalcomponent_add_property(event,
                                   icalproperty_new_description(detailsText(n.details).c_str()));
    // A release time is no appointment: it leaves the user's free time free.
    icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    return event;
}

} // namespace

int runExportIcs(const ExportOptions& options, const Clock& clock, const LocaleFormats& formats,
                 std::ostream& out, std::ostream& err) {
    AppState state;
    if (!loadSettings(options.iniFile, formats, state, err))
        return 1;
    if (!options.output.empty() && namesSettingsFile(options.output, state.settingsPath)) {
        err << "pellory-cli: --output " << options.output << " is the settings file "
            << state.settingsPath << "; choose another file\n";
        return 1;
    }

    // The time of the last accepted fetch is when these events were last revised.
    const LocalTime revised = state.lastUpdate != kTimeZero ? state.lastUpdate : clock.now();
    // A stamp beyond the format's years (a hand-made LastUpdate) is clamped into them.
    const std::int64_t revisedSeconds = std::clamp<std::int64_t>(
        localToUnixSeconds(revised, state), kFirstCalendarSecond, kLastCalendarSecond);
    const std::string stamp = *utcStamp(revisedSeconds);

    std::unique_ptr<icalcomponent, ComponentFree> calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(
        calendar.get(),
        icalproperty_new_prodid(
            ("-//Pellory//pellory-cli " + std::string(kVersionText) + "//EN").c_str()));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));

    // The events the grid would show on their own local day, each event once.
    const LocalTimeConverter toLocal(state.gmtOffset);
    std::unordered_set<NewsEvent, SameEventHash, SameEventEqual> written;
    std::optional<DayFilter> filter; // for filterDay; the sorted list keeps it for a while
    Day filterDay = kDayZero;
    std::size_t outsideYears = 0;
    for (std::size_t i = 0; i < state.newsList.size(); ++i) {
        const NewsEvent& n = state.newsList[i];
        const Day day = dayOf(toLocal(n.datetime));
        if ((options.from && day < *options.from) || (options.to && day > *options.to))
            continue;
        if (!filter || filterDay != day) {
            filter.emplace(state, day);
            filterDay = day;
        }
        if (!filter->visible(i) || !written.insert(n).second)
            continue;
        const auto start = utcStamp(toUnixSeconds(n.datetime));
        if (!start) {
            ++outsideYears;
            written.erase(n);
            continue;
        }
        icalcomponent_add_component(calendar.get(), vevent(n, *start, stamp));
    }
    if (outsideYears != 0)
        err << "pellory-cli: " << outsideYears
            << " events outside the years 1 to 9999 left out (iCalendar cannot hold them)\n";
    if (written.empty()) {
        // Nothing to write: the output is left as it is.
        if (options.from || options.to)
            err << "pellory-cli: no events between "
                << (options.from ? isoDay(*options.from) : "the first day") << " and "
                << (options.to ? isoDay(*options.to) : "the last day") << '\n';
        else
            err << "pellory-cli: no events to export\n";
        return 1;
    }

    char* text = icalcomponent_as_ical_string_r(calendar.get());
    const std::string ics = text != nullptr ? text : "";
    icalmemory_free_buffer(text);
    if (options.output.empty()) {
        out << ics;
        return 0;
    }
    return writeOutput(options.output, ics, written.size(), out, err);
}

} // namespace pellory::cli
