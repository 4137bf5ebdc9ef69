-- The rights of the central store's two users, given by the store's owner once
-- `kvr220-cli store init` has made the tables (docs/administering.md, "Many units and sites"):
--
--   psql "postgresql://kvr220_owner@db.example/kvr220" -f store-rights.sql
--
-- kvr220_sync: what every PC's `sync` and `capture --store` do. It adds events, units and the
-- marks of how far each day file was taken, and replaces its unit's registry; it changes or
-- deletes no event. New months' partitions are made by kvr220_add_month, which runs with the
-- owner's rights.
GRANT SELECT ON kvr220_schema TO kvr220_sync;
GRANT SELECT, INSERT, UPDATE ON kvr220_unit, kvr220_day_file, kvr220_registry TO kvr220_sync;
GRANT INSERT ON kvr220_event TO kvr220_sync;
GRANT SELECT, INSERT, DELETE ON kvr220_user TO kvr220_sync;
GRANT EXECUTE ON FUNCTION kvr220_add_month(date) TO kvr220_sync;

-- kvr220_report: reads, for `search --store`, `report --store` and any SQL client or dashboard;
-- the view kvr220_events is the face meant for them.
GRANT SELECT ON kvr220_schema, kvr220_unit, kvr220_event, kvr220_user, kvr220_events
    TO kvr220_report;
