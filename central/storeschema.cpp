#include "central/storeschema.h"

#include "base/lingua.h"
#include "central/storeconnection.h"

namespace kvr {

namespace {

// The statements of each version, from an empty database to version 1, from 1 to 2 and so on:
// kUpgrades[n] takes a store of version n to version n + 1.
const char* const kVersion1[] = {
    "CREATE TABLE kvr220_schema (version integer NOT NULL)",
    "CREATE TABLE kvr220_unit ("
    " unit_id integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    " site text NOT NULL, unit text NOT NULL,"
    // The folder that feeds the unit (its store.id): a second folder is refused.
    " folder text NOT NULL,"
    " first_sync timestamptz NOT NULL DEFAULT now(), last_sync timestamptz,"
    " UNIQUE (site, unit))",
    "CREATE TABLE kvr220_day_file ("
    " unit_id integer NOT NULL REFERENCES kvr220_unit,"
    " day_file text NOT NULL,"
    " last_row bigint NOT NULL,"
    " last_event text NOT NULL,"
    " file_stamp text,"
    " PRIMARY KEY (unit_id, day_file))",
    // The fields of the day files' rows as they are (flags "X" or " ", a channel letter, both
    // empty for a disabled code), so that the key is the one-event rule exactly. No foreign key:
    // the units are only ever added, and a check per row would slow the first sync.
    "CREATE TABLE kvr220_event ("
    " unit_id integer NOT NULL,"
    " day date NOT NULL, time time(0) NOT NULL,"
    " user_number text NOT NULL, user_flag text NOT NULL,"
    " channel text NOT NULL, channel_flag text NOT NULL,"
    " CONSTRAINT kvr220_event_once"
    "  UNIQUE (unit_id, day, time, user_number, channel, user_flag, channel_flag)"
    ") PARTITION BY RANGE (day)",
    // Everything a search reads of an event is in the index: one user over many days is read
    // from it alone.
    "CREATE INDEX kvr220_event_user ON kvr220_event (user_number, day, time)"
    " INCLUDE (unit_id, user_flag, channel, channel_flag)",
    // A month's partition, made when an event of that month first comes, by the store's owner
    // on behalf of whoever syncs (who needs no right to create tables).
    "CREATE FUNCTION kvr220_add_month(first date) RETURNS void"
    " LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $f$"
    " DECLARE"
    "  m date := make_date(extract(year FROM first)::int, extract(month FROM first)::int, 1);"
    "  name text := 'kvr220_event_' || to_char(m, 'YYYY_MM');"
    " BEGIN"
    "  IF to_regclass(name) IS NOT NULL THEN RETURN; END IF;"
    "  PERFORM pg_advisory_xact_lock(22022, 2);"
    "  IF to_regclass(name) IS NOT NULL THEN RETURN; END IF;"
    "  EXECUTE format('CREATE TABLE %I PARTITION OF kvr220_event FOR VALUES FROM (%L) TO (%L)',"
    "                 name, m, (m + interval '1 month')::date);"
    " END $f$",
    "REVOKE ALL ON FUNCTION kvr220_add_month(date) FROM PUBLIC",
    "CREATE TABLE kvr220_user ("
    " unit_id integer NOT NULL REFERENCES kvr220_unit,"
    " user_number text NOT NULL, user_flag text NOT NULL,"
    " channel_a text NOT NULL, channel_b text NOT NULL,"
    " channel_c text NOT NULL, channel_d text NOT NULL,"
    " surname text NOT NULL, name text NOT NULL, note text NOT NULL,"
    " PRIMARY KEY (unit_id, user_number))",
    "CREATE TABLE kvr220_registry ("
    " unit_id integer PRIMARY KEY REFERENCES kvr220_unit,"
    " digest text NOT NULL, refreshed timestamptz NOT NULL DEFAULT now())",
    "CREATE VIEW kvr220_events AS"
    " SELECT u.site, u.unit, e.day, e.time, e.user_number, r.surname, r.name,"
    "  e.user_flag = 'X' AS user_disabled, e.channel, e.channel_flag = 'X' AS channel_disabled"
    " FROM kvr220_event e JOIN kvr220_unit u ON u.unit_id = e.unit_id"
    " LEFT JOIN kvr220_user r ON r.unit_id = e.unit_id AND r.user_number = e.user_number",
    "INSERT INTO kvr220_schema (version) VALUES (1)",
};

struct Step {
    const char* const* statements;
    std::size_t count;
};
const Step kUpgrades[] = {{kVersion1, std::size(kVersion1)}};
static_assert(std::size(kUpgrades) == kStoreSchemaVersion);

// The version of the store's tables; 0 when it has none.
Status versionOf(StoreConnection& store, int* version) {
    StoreRows rows;
    if (Status s = store.exec("SELECT to_regclass('kvr220_schema') IS NOT NULL", {}, &rows); !s)
        return s;
    *version = 0;
    if (rows.bytes(0, 0) != "t") return Status::ok();
    if (Status s = store.exec("SELECT max(version) FROM kvr220_schema", {}, &rows); !s) return s;
    *version = rows.bytes(0, 0).toInt();
    return Status::ok();
}

Status newer(const StoreConnection& store, int version) {
    return storeFailure(
        Code::Damaged, store.server(),
        L(u"le tabelle sono della versione %1, più recente di quella di questo programma (%2): aggiornare il programma")
            .arg(version)
            .arg(kStoreSchemaVersion),
        {});
}

}  // namespace

Status initStore(StoreConnection& store, int* found) {
    *found = 0;
    if (Status s = store.exec("BEGIN"); !s) return s;
    const auto fail = [&](const Status& s) {
        (void)store.exec("ROLLBACK");
        return s;
    };
    // Two first starts at once: the second waits, then finds the tables made.
    if (Status s = store.exec("SELECT pg_advisory_xact_lock(22022, 1)"); !s) return fail(s);
    if (Status s = versionOf(store, found); !s) return fail(s);
    if (*found > kStoreSchemaVersion) return fail(newer(store, *found));
    for (int v = *found; v < kStoreSchemaVersion; ++v) {
        const Step& step = kUpgrades[v];
        for (std::size_t i = 0; i < step.count; ++i)
            if (Status s = store.exec(step.statements[i]); !s) return fail(s);
        if (v > 0) {
            if (Status s = store.exec("UPDATE kvr220_schema SET version = $1::integer",
                                      {QByteArray::number(v + 1)});
                !s)
                return fail(s);
        }
    }
    if (Status s = store.exec("COMMIT"); !s) return fail(s);
    return Status::ok();
}

Status checkStoreSchema(StoreConnection& store) {
    int version = 0;
    if (Status s = versionOf(store, &version); !s) return s;
    if (version > kStoreSchemaVersion) return newer(store, version);
    if (version < kStoreSchemaVersion)
        return storeFailure(
            Code::Damaged, store.server(),
            L(u"le tabelle mancano o sono di una versione precedente: eseguire 'kvr220-cli store init'"),
            {});
    return Status::ok();
}

}  // namespace kvr
