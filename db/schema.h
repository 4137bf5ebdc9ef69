#pragma once
// The program's databases and their empty templates. A day file of events, the search-result
// file and the user registry are each made by copying their template; a template that is
// missing from the data folder is made again from the schema below.

#include <QString>
#include <QStringList>

#include "base/paths.h"
#include "base/status.h"
#include "db/dbkey.h"

namespace kvr {

enum class Template {
    Events,         // "\Archivi\Eventiorg.kvr": table Eventi of a day file
    SearchResults,  // "\Archivi\Eventitmp.kvr": table Eventi with the users' names
    Registry,       // "\Archivi\AnagraficoOrg.kvr": tables Utenti and Utentitmp
};

inline constexpr Template kAllTemplates[] = {Template::Events, Template::SearchResults,
                                             Template::Registry};

// The template's path relative to the program folder, e.g. "\Archivi\Eventiorg.kvr".
QString templatePath(Template t);
// The statements that create the template's tables.
QStringList schema(Template t);

// Creates a new, empty database of the template's schema at `path` (replacing nothing: the
// file is built beside it and renamed into place).
Status createFromSchema(const QString& path, Template t, const DbKey& key);

// Makes the template in the data folder when it is missing: a copy of the one installed with
// the program when the data live apart from it and that copy opens with `key`, otherwise made
// from the schema. An existing template is left alone.
Status ensureTemplate(const AppPaths& paths, Template t, const DbKey& key);

// Creates `relativeTarget` from the template when it does not exist; an existing file is left
// alone. Used for day files, the registry and the search-result file.
Status createFromTemplate(const AppPaths& paths, Template t, QStringView relativeTarget,
                          const DbKey& key);

}  // namespace kvr
