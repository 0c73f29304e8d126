#include "app/cli_commands.h"

#include "app/cli_events.h"
#include "model/day_filter.h"
#include "model/details_text.h"
#include "model/local_time.h"
#include "model/text.h"
#include "model/version.h"
#include "persistence/atomic_file.h"
#include "persistence/settings_file.h"

#include <libical/ical.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <unordered_set>

namespace pellory::cli {

namespace {

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};

// From the event's identity (the four fields of the duplicate rule), so that a calendar that
// imports the file again updates its events instead of doubling them.
std::string eventUid(const TNews& n) {
    char uid[80];
    std::snprintf(uid, sizeof uid, "%" PRId64 "-%016" PRIx64 "@pellory", toUnixSeconds(n.datetime),
                  fnv1a(newsLine(n)));
    return uid;
}

icaltimetype utcTime(std::int64_t unixSeconds) {
    return icaltime_from_timet_with_zone(static_cast<time_t>(unixSeconds), 0,
                                         icaltimezone_get_utc_timezone());
}

// A local wall-clock time in Unix seconds, by the offset in force at about that time.
std::int64_t localToUnixSeconds(TDateTime local, const AppState& state) {
    const std::int64_t asIfUtc = toUnixSeconds(local);
    return asIfUtc - (toUnixSeconds(localTimeOf(local, state.GMTOffset)) - asIfUtc);
}

icalcomponent* vevent(const TNews& n, icaltimetype stamp) {
    icalcomponent* event = icalcomponent_new_vevent();
    icalcomponent_add_property(event, icalproperty_new_uid(eventUid(n).c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(event, icalproperty_new_dtstart(utcTime(toUnixSeconds(n.datetime))));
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

    // The time of the last accepted fetch is when these events were last revised.
    const TDateTime revised = state.LastUpdate != 0 ? state.LastUpdate : clock.now();
    const icaltimetype stamp = utcTime(localToUnixSeconds(revised, state));

    std::unique_ptr<icalcomponent, ComponentFree> calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(
        calendar.get(),
        icalproperty_new_prodid(
            ("-//Pellory//pellory-cli " + std::string(kVersionText) + "//EN").c_str()));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));

    // The events the grid would show on their own local day, each event once.
    const LocalTimeConverter toLocal(state.GMTOffset);
    std::unordered_set<TNews, SameEventHash, SameEventEqual> written;
    std::optional<DayFilter> filter; // for filterDay; the sorted list keeps it for a while
    TDateTime filterDay = 0;
    for (std::size_t i = 0; i < state.newsList.size(); ++i) {
        const TNews& n = state.newsList[i];
        const TDateTime day = datePart(toLocal(n.datetime));
        if ((options.from && day < *options.from) || (options.to && day > *options.to))
            continue;
        if (!filter || filterDay != day) {
            filter.emplace(state, day);
            filterDay = day;
        }
        if (!filter->visible(i) || !written.insert(n).second)
            continue;
        icalcomponent_add_component(calendar.get(), vevent(n, stamp));
    }

    char* text = icalcomponent_as_ical_string_r(calendar.get());
    const std::string ics = text != nullptr ? text : "";
    icalmemory_free_buffer(text);
    if (options.output.empty()) {
        out << ics;
        return 0;
    }
    if (const std::error_code ec = replaceFileAtomically(options.output, ics)) {
        err << "pellory-cli: cannot write " << options.output << ": " << ec.message() << '\n';
        return 1;
    }
    err << written.size() << " events written to " << options.output << '\n';
    return 0;
}

} // namespace pellory::cli
