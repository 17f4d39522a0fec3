// Writes the manual page zhost(1) from zhost's own description of its
// command line (host/Usage.h), the one --help prints:
//   build/tools/zhost-manual YYYY-MM-DD FILE
#include "host/Usage.h"

#include <QFile>

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
    const QByteArray page = ManPage(QString::fromLatin1(argv[1])).toUtf8();
    return out.write(page) == page.size() && out.flush() ? 0 : 1;
}
