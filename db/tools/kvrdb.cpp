// Support tool for the program's encrypted databases.
//   kvrdb templates <folder>   makes the empty templates in <folder> (used by the build)
//   kvrdb key [passphrase]     prints the statement that opens any .kvr file in the sqlcipher
//                              shell (the default passphrase when none is given)

#include <cstdio>

#include <QDir>
#include <QString>

#include "base/fileops.h"
#include "db/dbkey.h"
#include "db/schema.h"

using namespace kvr;

int main(int argc, char** argv) {
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (command == u"templates" && argc == 3) {
        const QString folder = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(folder);
        const DbKey key = DbKey::forPassphrase(DbKey::defaultPassphrase());
        for (Template t : kAllTemplates) {
            const QString name = templatePath(t).section(QLatin1Char('\\'), -1);
            const QString path = folder + QLatin1Char('/') + name;
            if (Status s = removeFile(path); !s) {
                std::fprintf(stderr, "kvrdb: %s\n", qPrintable(s.detail()));
                return 1;
            }
            if (Status s = createFromSchema(path, t, key); !s) {
                std::fprintf(stderr, "kvrdb: %s\n", qPrintable(s.detail()));
                return 1;
            }
        }
        return 0;
    }
    if (command == u"key" && argc <= 3) {
        const QString pass =
            argc == 3 ? QString::fromLocal8Bit(argv[2]) : DbKey::defaultPassphrase();
        std::printf("%s\n", qPrintable(DbKey::forPassphrase(pass).shellStatement()));
        return 0;
    }
    std::fprintf(stderr, "usage: kvrdb templates <folder> | kvrdb key [passphrase]\n");
    return 2;
}
