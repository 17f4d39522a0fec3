// Creates a synthetic installation of one session of N attendees and prints
// the zhost report arguments that pick that session.
//   zbench-gen (--db FILE | --pg CONNINFO) N [S]   password in PGPASSWORD
// With S, S sessions of N attendees on the same day (a day's batch).
#include "clib/Exceptions.h"
#include "setup/DatabaseSetup.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 4 || a.size() > 5 || (a[1] != u"--db" && a[1] != u"--pg")) {
        std::fprintf(stderr, "usage: zbench-gen (--db FILE | --pg CONNINFO) N [S]\n");
        return 2;
    }
    TConnectionParams p;
    p.Protocol = a[1] == u"--db" ? QStringLiteral("SQLITE") : QStringLiteral("PG");
    p.Server = a[2];
    p.Password = qEnvironmentVariable("PGPASSWORD");
    try {
        const TSessionRef s = GenerateSynthetic(p, a[3].toInt(), a.size() == 5 ? a[4].toInt() : 1);
        std::printf("--empresa %d --fecha %s --parametro %d --secuencial %d --sesion %d\n", s.Empresa,
                    s.Fecha.toString(QStringLiteral("dd/MM/yyyy")).toUtf8().constData(), s.Parametro, s.Secuencial,
                    s.Sesion);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
        return 1;
    }
    return 0;
}
