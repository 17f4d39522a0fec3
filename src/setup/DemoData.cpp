#include "setup/DemoData.h"

#include "clib/FormatSettings.h"
#include "setup/DemoLogo.h"

#include <QDateTime>
#include <QVector>

namespace {

const QString kTree = QStringLiteral("OR");  // identifier of the organisational tree

struct Node {
    int Number;
    int Above;
    int Level;  // COD_NIVE: 1 presidency, 2 management, 3 area, 4 section
    int NumNive;
    const char* Name;
};

struct Person {
    double Code;
    const char* Name;
    const char* Surname;
};

QDateTime at(int y, int m, int d, int h = 0, int min = 0) { return CalendarDateTime(QDate(y, m, d), QTime(h, min)); }

class Writer {
public:
    explicit Writer(TRowWriter& w) : w_(w) {}

    void company(int code, const QString& name, const QString& initials, double nit, QColor color)
    {
        w_.Insert(QStringLiteral("GN_EMPRE"), {"COD_EMPR", "NOM_EMPR", "INI_EMPR", "NIT_EMPR", "BMP_REPO"},
                  {code, name, initials, nit, DrawDemoLogo(initials, name, color)});
    }
    void tree(int company, const QVector<Node>& nodes)
    {
        for (const Node& n : nodes) {
            w_.Insert(QStringLiteral("GN_NIVEL"),
                      {"COD_EMPR", "COD_ARBO", "IDE_ARBO", "COD_NIVE", "NUM_NIVE", "IDE_NIVE", "NOM_NIVE"},
                      {company, 1, kTree, n.Level, n.NumNive, QStringLiteral("01"), QString::fromUtf8(n.Name)});
            w_.Insert(QStringLiteral("GN_ANIVE"),
                      {"COD_EMPR", "COD_ARBO", "IDE_ARBO", "RMT_ANIV", "RMT_ANTE", "COD_NIVE", "NUM_NIVE", "IDE_NIVE"},
                      {company, 1, kTree, n.Number, n.Above, n.Level, n.NumNive, QStringLiteral("01")});
        }
    }
    void person(const char* table, int company, double code, const QString& name, const QString& surname)
    {
        const QString t = QString::fromLatin1(table);
        QStringList cols;
        if (t == u"GN_TERCE") cols = {"COD_EMPR", "COD_TERC", "NOM_TERC", "APE_TERC"};
        else if (t == u"BI_FAMIL")
            cols = {"COD_EMPR", "COD_FAMI", "NOM_FAMI", "APE_FAMI"};
        else
            cols = {"COD_EMPR", "COD_EMPL", "NOM_EMPL", "APE_EMPL"};
        w_.Insert(t, cols, {company, code, name, surname});
    }
    void position(int company, int code, const QString& name)
    {
        w_.Insert(QStringLiteral("BI_CARGO"), {"COD_EMPR", "COD_CARG", "NOM_CARG"}, {company, code, name});
    }
    void contract(int company, double employee, int position, int node, const char* state)
    {
        w_.Insert(QStringLiteral("NM_CONTR"),
                  {"COD_EMPR", "COD_EMPL", "COD_CARG", "COD_ARBO", "IDE_ARBO", "RMT_NIVE", "IND_ACTI"},
                  {company, employee, position, 1, kTree, node, QString::fromLatin1(state)});
    }
    void entity(int company, int code, const QString& name)
    {
        w_.Insert(QStringLiteral("FD_ENTID"), {"COD_EMPR", "COD_ENTI", "NOM_ENTI"}, {company, code, name});
    }
    void param(int company, int para, const char* crossCompany)
    {
        w_.Insert(QStringLiteral("FD_PARAM"), {"COD_EMPR", "RMT_PARA", "CUR_MUEM"},
                  {company, para, QString::fromLatin1(crossCompany)});
    }
    void course(int company, int para, int plcu, const QString& code, const QString& name)
    {
        if (!courses_.contains(QStringLiteral("%1/%2").arg(company).arg(code))) {
            courses_ << QStringLiteral("%1/%2").arg(company).arg(code);
            w_.Insert(QStringLiteral("FD_CURSO"), {"COD_EMPR", "COD_CURS", "NOM_CURS"}, {company, code, name});
        }
        w_.Insert(QStringLiteral("FD_PLCUR"), {"COD_EMPR", "RMT_PARA", "RMT_PLCU", "COD_CURS"},
                  {company, para, plcu, code});
    }
    struct Slot {
        int Day;
        int FromH, FromM, ToH, ToM;
    };
    // A session detail with its month and day timetables, all within one month.
    void session(int company, int para, int plcu, int code, const QString& name, QDate from, QDate to,
                 const QVector<Slot>& times, double responsible, const char* trainerKind, double trainer,
                 const QString& place)
    {
        w_.Insert(QStringLiteral("FD_SESIO"), {"COD_EMPR", "COD_SESI", "NOM_SESI"}, {company, code, name});
        const Slot& first = times.front();
        w_.Insert(QStringLiteral("FD_DPLSE"),
                  {"COD_EMPR", "RMT_PARA", "RMT_PLCU", "COD_SESI", "FEC_INIC", "FEC_FINA", "HOR_INIC", "HOR_FINA",
                   "RES_PONS", "TIP_FORM", "ENT_EXPO", "LUG_SESI"},
                  {company, para, plcu, code, CalendarDateTime(from), CalendarDateTime(to),
                   at(from.year(), from.month(), first.Day, first.FromH, first.FromM),
                   at(from.year(), from.month(), first.Day, first.ToH, first.ToM), responsible,
                   QString::fromLatin1(trainerKind), trainer, place});
        w_.Insert(QStringLiteral("FD_MHORA"), {"COD_EMPR", "RMT_PARA", "RMT_PLCU", "COD_SESI", "ANO_CALE", "MES_CALE"},
                  {company, para, plcu, code, from.year(), from.month()});
        for (const Slot& s : times)
            w_.Insert(QStringLiteral("FD_DHORA"),
                      {"COD_EMPR", "RMT_PARA", "RMT_PLCU", "COD_SESI", "ANO_CALE", "MES_CALE", "DIA_CALE", "HOR_INIC",
                       "HOR_FINA"},
                      {company, para, plcu, code, from.year(), from.month(), s.Day,
                       at(from.year(), from.month(), s.Day, s.FromH, s.FromM),
                       at(from.year(), from.month(), s.Day, s.ToH, s.ToM)});
    }
    // An attendee on a section node resolves in mode 1 (area / section); one
    // on an area node in mode 2 without COD_NIV4 (management / area).
    void attendee(int company, int para, int plcu, int session, char kind, double code, int personCompany, int node,
                  bool onSection)
    {
        w_.Insert(QStringLiteral("FD_DPLIN"),
                  {"COD_EMPR", "RMT_PARA", "RMT_PLCU", "COD_SESI", "TIP_ASIS", "IDE_NTIF", "COD_ARBO", "IDE_ARBO",
                   "RMT_NIVE", "COD_EMIN", "COD_NIV1", "COD_NIV2", "COD_NIV3", "COD_NIV4"},
                  {company, para, plcu, session, QString(QLatin1Char(kind)), code, 1, kTree, node, personCompany,
                   onSection ? 1 : 2, 2, 3, onSection ? 4 : 0});
    }
    void attendeeMode(int company, int para, int plcu, int session, char kind, double code, int node, int mode,
                      int niv4)
    {
        w_.Insert(QStringLiteral("FD_DPLIN"),
                  {"COD_EMPR", "RMT_PARA", "RMT_PLCU", "COD_SESI", "TIP_ASIS", "IDE_NTIF", "COD_ARBO", "IDE_ARBO",
                   "RMT_NIVE", "COD_EMIN", "COD_NIV1", "COD_NIV2", "COD_NIV3", "COD_NIV4"},
                  {company, para, plcu, session, QString(QLatin1Char(kind)), code, 1, kTree, node, company, mode, 2, 3,
                   niv4});
    }

private:
    TRowWriter& w_;
    QStringList courses_;
};

const QVector<Node> kTreeCompany1 = {
    {1, 0, 1, 1, "PRESIDENCIA"},
    {10, 1, 2, 1, "GERENCIA ADMINISTRATIVA Y FINANCIERA"},
    {20, 1, 2, 2, "GERENCIA DE OPERACIONES"},
    {30, 1, 2, 3, "GERENCIA COMERCIAL"},
    {110, 10, 3, 1, "ÁREA FINANCIERA"},
    {120, 10, 3, 2, "ÁREA DE TALENTO HUMANO"},
    {210, 20, 3, 3, "ÁREA DE PRODUCCIÓN"},
    {220, 20, 3, 4, "ÁREA DE MANTENIMIENTO"},
    {310, 30, 3, 5, "ÁREA DE VENTAS"},
    {1101, 110, 4, 1, "SECCIÓN CONTABILIDAD"},
    {1102, 110, 4, 2, "SECCIÓN TESORERÍA"},
    {1201, 120, 4, 3, "SECCIÓN NÓMINA"},
    {1202, 120, 4, 4, "SECCIÓN FORMACIÓN Y DESARROLLO"},
    {2101, 210, 4, 5, "SECCIÓN ENVASADO"},
    {2102, 210, 4, 6, "SECCIÓN CONTROL DE CALIDAD"},
    {2201, 220, 4, 7, "SECCIÓN MANTENIMIENTO ELÉCTRICO"},
    {3101, 310, 4, 8, "SECCIÓN ZONA NORTE"},
    {3102, 310, 4, 9, "SECCIÓN ZONA SUR"},
};
const int kSections1[] = {1101, 1102, 1201, 1202, 2101, 2102, 2201, 3101, 3102};
const int kAreas1[] = {110, 120, 210, 220, 310};

const QVector<Node> kTreeCompany2 = {
    {5, 0, 2, 1, "DIRECCIÓN GENERAL"},     {50, 5, 3, 1, "ÁREA AGRÍCOLA"},
    {51, 5, 3, 2, "ÁREA ADMINISTRATIVA"},  {501, 50, 4, 1, "SECCIÓN CULTIVOS"},
    {502, 50, 4, 2, "SECCIÓN POSCOSECHA"}, {511, 51, 4, 3, "SECCIÓN CONTABILIDAD Y COSTOS"},
};

const char* const kGiven[] = {
    "Juan Carlos", "María Fernanda", "Ángela",    "José Luis",     "Andrés Felipe",  "Luz Marina",   "Óscar",
    "Sofía",       "Camilo",         "Valentina", "Jorge Enrique", "Diana Patricia", "Luis Alberto", "Claudia",
    "Sebastián",   "Natalia",        "Hernán",    "Gloria Inés",   "Manuel",         "Isabel",       "Raúl",
    "Beatriz",     "Iván",           "Mónica",    "Fabio",         "Lucía",          "Gustavo",      "Paola",
    "Ricardo",     "Esperanza",      "Martín",    "Ximena",        "Álvaro",         "Inés",         "Tomás"};
const char* const kSurnames[] = {
    "Peña",   "Muñoz",     "Álvarez", "Gómez",   "Rodríguez", "Ñúñez",    "Ábalos",    "Castaño", "Ospina",
    "Zapata", "Quiñones",  "Íñiguez", "García",  "López",     "Martínez", "Hernández", "Jiménez", "Ramírez",
    "Torres", "Valencia",  "Ordóñez", "Benítez", "Sánchez",   "Díaz",     "Morales",   "Ruiz",    "Abad",
    "Mora",   "Echeverri", "Uribe",   "Acuña",   "Patiño",    "Cardona",  "Orozco",    "Bolaños", "Nieto"};
constexpr int kGivenCount = int(std::size(kGiven));
constexpr int kSurnameCount = int(std::size(kSurnames));

// The first employees of the demonstration session, chosen to show accents,
// the Ñ and two people with the same surnames.
const Person kShowcase[] = {
    {1052871346, "Ángela", "Peña Muñoz"},
    {1023456789, "José Luis", "Ábalos García"},
    {1098765432, "María Fernanda", "Ñúñez Ospina"},
    {79845123, "Camilo", "Álvarez Zapata"},
    {52369874, "Lucía", "Muñoz Peña"},
    {1030111222, "Andrés Felipe", "Abad Torres"},
    {43210987, "Mónica", "Nieto Cardona"},
    {1144556677, "Sebastián", "Ruiz Mora"},
    {39876543, "Gloria Inés", "Mora Ruiz"},
    {1017223344, "Iván", "Orozco Bolaños"},
    {1052871347, "Paola", "Peña Muñoz"},
    {16789012, "Fabio", "Valencia Díaz"},
};

QString generatedName(int i) { return QString::fromUtf8(kGiven[(i * 7 + 3) % kGivenCount]); }

QString generatedSurname(int i)
{
    return QString::fromUtf8(kSurnames[(i * 11 + 1) % kSurnameCount]) + u' '
        + QString::fromUtf8(kSurnames[(i * 5 + 7) % kSurnameCount]);
}

}  // namespace

TSessionRef DemoSession() { return {1, QDate(2026, 12, 16), 1, 1, 11, 20}; }

TSessionRef DemoLargeSession() { return {1, QDate(2026, 12, 3), 1, 2, 21, 120}; }

void WriteDemoData(TRowWriter& rw)
{
    Writer w(rw);
    w.company(1, QStringLiteral("Industrias Andinas del Valle S.A."), QStringLiteral("IAV"), 890123456,
              QColor(0, 94, 160));
    w.company(2, QStringLiteral("Cooperativa Agrícola La Ñapa"), QStringLiteral("COAÑAPA"), 900456789,
              QColor(46, 139, 54));
    w.tree(1, kTreeCompany1);
    w.tree(2, kTreeCompany2);

    w.position(1, 1, QStringLiteral("GERENTE DE TALENTO HUMANO"));
    w.position(1, 2, QStringLiteral("JEFE DE FORMACIÓN Y DESARROLLO"));
    w.position(1, 3, QStringLiteral("ANALISTA DE NÓMINA"));
    w.position(1, 4, QStringLiteral("COORDINADOR DE PRODUCCIÓN"));
    w.position(1, 5, QStringLiteral("AUXILIAR ADMINISTRATIVO"));
    w.position(2, 1, QStringLiteral("DIRECTORA ADMINISTRATIVA"));
    w.position(2, 2, QStringLiteral("INGENIERO AGRÓNOMO"));

    // Responsible persons: third parties and employees with their contracts;
    // an old, inactive contract must not be the one that is shown.
    struct Responsible {
        int Company;
        Person P;
        int Position, Node;
    };
    const Responsible responsibles[] = {
        {1, {43567890, "Luz Marina", "Ordóñez Castaño"}, 2, 1202},
        {1, {71234567, "Hernán Darío", "Quiñones Acuña"}, 1, 120},
        {2, {30123456, "Beatriz Elena", "Muñoz Patiño"}, 1, 51},
    };
    for (const Responsible& r : responsibles) {
        w.person("GN_TERCE", r.Company, r.P.Code, QString::fromUtf8(r.P.Name), QString::fromUtf8(r.P.Surname));
        w.person("BI_EMPLE", r.Company, r.P.Code, QString::fromUtf8(r.P.Name), QString::fromUtf8(r.P.Surname));
        w.contract(r.Company, r.P.Code, r.Position, r.Node, "A");
    }
    w.contract(1, 43567890, 5, 1201, "R");

    // Internal trainers (employees); the one of company 2 teaches in a plan of
    // company 1 whose employees are looked up across companies.
    w.person("BI_EMPLE", 1, 79456123, QStringLiteral("Óscar Iván"), QStringLiteral("Benítez Ruiz"));
    w.person("BI_EMPLE", 1, 80111222, QStringLiteral("Natalia"), QStringLiteral("Echeverri Uribe"));
    w.person("BI_EMPLE", 2, 91222333, QStringLiteral("Raúl Andrés"), QStringLiteral("Íñiguez Mora"));

    w.entity(1, 1, QStringLiteral("INSTITUTO TÉCNICO ANDINO DE FORMACIÓN"));
    w.entity(1, 2, QStringLiteral("CÁMARA DE COMERCIO REGIONAL"));
    w.entity(1, 3, QStringLiteral("CONSULTORES EN SEGURIDAD LABORAL S.A.S."));
    w.entity(2, 1, QStringLiteral("CENTRO AGROPECUARIO DEL VALLE"));
    w.entity(2, 2, QStringLiteral("ESCUELA DE SERVICIO AL CLIENTE"));

    w.param(1, 1, "N");
    w.param(1, 2, "S");
    w.param(2, 1, "N");

    // People of company 1: employees (showcase first), third parties, family
    // members and staff of the second employee table.
    QVector<double> employees;
    QVector<int> employeeNode;
    int gen = 0;
    for (const Person& p : kShowcase) {
        w.person("BI_EMPLE", 1, p.Code, QString::fromUtf8(p.Name), QString::fromUtf8(p.Surname));
        employees << p.Code;
        employeeNode << kSections1[employees.size() % std::size(kSections1)];
    }
    for (int i = 0; i < 130; ++i, ++gen) {
        const double code = 1010000000.0 + 104729.0 * i;
        w.person("BI_EMPLE", 1, code, generatedName(gen), generatedSurname(gen));
        employees << code;
        employeeNode << kSections1[(i * 7) % std::size(kSections1)];
    }
    QVector<double> terce, famil, rlemp;
    for (int i = 0; i < 12; ++i, ++gen) {
        const double code = 800100000.0 + 3571.0 * i;
        w.person("GN_TERCE", 1, code, generatedName(gen), generatedSurname(gen));
        terce << code;
    }
    for (int i = 0; i < 10; ++i, ++gen) {
        const double code = 1100200000.0 + 7717.0 * i;
        w.person("BI_FAMIL", 1, code, generatedName(gen), generatedSurname(gen));
        famil << code;
    }
    for (int i = 0; i < 10; ++i, ++gen) {
        const double code = 1200300000.0 + 9091.0 * i;
        w.person("RL_EMPLE", 1, code, generatedName(gen), generatedSurname(gen));
        rlemp << code;
    }
    // People of company 2.
    QVector<double> employees2;
    for (int i = 0; i < 15; ++i, ++gen) {
        const double code = 1110400000.0 + 6007.0 * i;
        w.person("BI_EMPLE", 2, code, generatedName(gen), generatedSurname(gen));
        employees2 << code;
    }
    const double terce2 = 900700100;
    w.person("GN_TERCE", 2, terce2, QStringLiteral("Ximena"), QStringLiteral("Bolaños Acuña"));

    // Courses and their planned sessions.
    w.course(1, 1, 1, QStringLiteral("101"), QStringLiteral("SEGURIDAD Y SALUD EN EL TRABAJO"));
    w.course(1, 1, 2, QStringLiteral("102"), QStringLiteral("EXCEL AVANZADO PARA ANÁLISIS DE DATOS"));
    w.course(1, 1, 3, QStringLiteral("103"), QStringLiteral("LIDERAZGO Y COMUNICACIÓN ASERTIVA"));
    w.course(1, 2, 1, QStringLiteral("104"), QStringLiteral("BUENAS PRÁCTICAS DE MANUFACTURA"));
    w.course(2, 1, 1, QStringLiteral("201"), QStringLiteral("MANEJO INTEGRADO DE PLAGAS"));
    w.course(2, 1, 2, QStringLiteral("202"), QStringLiteral("SERVICIO Y ATENCIÓN AL CLIENTE"));

    const QString sede = QStringLiteral("SALA DE CAPACITACIÓN 2, SEDE PRINCIPAL - CALLE 15 # 23-40, PALMIRA");
    w.session(1, 1, 1, 11, QStringLiteral("MÓDULO 1: IDENTIFICACIÓN DE PELIGROS Y VALORACIÓN DE RIESGOS"),
              QDate(2026, 12, 14), QDate(2026, 12, 18),
              {{14, 8, 0, 10, 0}, {16, 8, 0, 10, 0}, {16, 10, 30, 12, 0}, {18, 8, 0, 12, 0}}, 43567890, "I", 79456123,
              sede);
    w.session(1, 1, 1, 12, QStringLiteral("MÓDULO 2: PLAN DE EMERGENCIAS Y BRIGADAS"), QDate(2027, 1, 19),
              QDate(2027, 1, 21), {{19, 14, 0, 17, 0}, {21, 14, 0, 17, 0}}, 71234567, "E", 3,
              QStringLiteral("AUDITORIO PRINCIPAL"));
    w.session(1, 1, 2, 21, QStringLiteral("SESIÓN 1: TABLAS DINÁMICAS Y GRÁFICOS"), QDate(2026, 12, 1),
              QDate(2026, 12, 11), {{1, 14, 0, 18, 0}, {3, 14, 0, 18, 0}, {9, 14, 0, 18, 0}, {11, 14, 0, 18, 0}},
              43567890, "E", 1, QStringLiteral("AULA DE SISTEMAS 1 Y 2, EDIFICIO ADMINISTRATIVO"));
    w.session(1, 1, 2, 22, QStringLiteral("SESIÓN 2: MACROS Y AUTOMATIZACIÓN"), QDate(2027, 1, 12), QDate(2027, 1, 15),
              {{12, 7, 30, 9, 30}, {12, 9, 45, 11, 45}, {14, 7, 30, 9, 30}}, 43567890, "I", 80111222,
              QStringLiteral("AULA DE SISTEMAS 1"));
    w.session(1, 1, 3, 31, QStringLiteral("TALLER DE COMUNICACIÓN ASERTIVA"), QDate(2027, 1, 25), QDate(2027, 1, 29),
              {{25, 8, 0, 12, 0}, {27, 8, 0, 12, 0}, {29, 8, 0, 12, 0}}, 71234567, "E", 2,
              QStringLiteral("SALÓN SOCIAL, CENTRO DE CONVENCIONES"));
    // A third session on 9 December with two slots that day: the form
    // lists the timetable's last row first and chooses it.
    w.session(1, 1, 3, 32, QStringLiteral("TALLER DE RETROALIMENTACIÓN Y MANEJO DE CONFLICTOS"), QDate(2026, 12, 7),
              QDate(2026, 12, 11), {{7, 8, 0, 12, 0}, {9, 7, 30, 9, 30}, {9, 10, 0, 12, 0}}, 71234567, "E", 2,
              QStringLiteral("SALA DE JUNTAS, PISO 3, EDIFICIO ADMINISTRATIVO"));
    w.session(1, 2, 1, 41, QStringLiteral("BUENAS PRÁCTICAS DE MANUFACTURA EN PLANTA"), QDate(2026, 12, 9),
              QDate(2026, 12, 10), {{9, 13, 0, 17, 0}, {10, 13, 0, 17, 0}}, 71234567, "I", 91222333,
              QStringLiteral("PLANTA DE ENVASADO, ZONA INDUSTRIAL"));
    w.session(2, 1, 1, 51, QStringLiteral("MANEJO INTEGRADO DE PLAGAS EN CAMPO"), QDate(2026, 12, 2),
              QDate(2026, 12, 4), {{2, 6, 0, 10, 0}, {4, 6, 0, 10, 0}}, 30123456, "E", 1,
              QStringLiteral("FINCA LA ESPERANZA, VEREDA EL CARMEN"));
    w.session(2, 1, 2, 52, QStringLiteral("PROTOCOLO DE ATENCIÓN AL CLIENTE"), QDate(2027, 1, 13), QDate(2027, 1, 13),
              {{13, 8, 0, 12, 0}}, 30123456, "I", 91222333, QStringLiteral("OFICINA CENTRAL"));

    // The demonstration session: twelve employees, three third parties,
    // three family members, two of the second employee table.
    for (int i = 0; i < 12; ++i) w.attendee(1, 1, 1, 11, 'E', employees[i], 1, employeeNode[i], true);
    for (int i = 0; i < 3; ++i) w.attendee(1, 1, 1, 11, 'I', terce[i], 1, kAreas1[i % 5], false);
    for (int i = 0; i < 3; ++i) w.attendee(1, 1, 1, 11, 'F', famil[i], 1, kSections1[(i * 4) % 9], true);
    for (int i = 0; i < 2; ++i) w.attendee(1, 1, 1, 11, 'X', rlemp[i], 1, kAreas1[(i + 2) % 5], false);

    // The large session: 105 employees and 15 others, several pages.
    for (int i = 12; i < 117; ++i) w.attendee(1, 1, 2, 21, 'E', employees[i], 1, employeeNode[i], true);
    for (int i = 3; i < 9; ++i) w.attendee(1, 1, 2, 21, 'I', terce[i], 1, kAreas1[i % 5], false);
    for (int i = 3; i < 8; ++i) w.attendee(1, 1, 2, 21, 'F', famil[i], 1, kSections1[i % 9], true);
    for (int i = 2; i < 6; ++i) w.attendee(1, 1, 2, 21, 'X', rlemp[i], 1, kAreas1[i % 5], false);

    for (int i = 117; i < 127; ++i) w.attendee(1, 1, 1, 12, 'E', employees[i], 1, employeeNode[i], true);
    for (int i = 20; i < 35; ++i) w.attendee(1, 1, 2, 22, 'E', employees[i], 1, employeeNode[i], true);
    for (int i = 40; i < 50; ++i) w.attendee(1, 1, 3, 31, 'E', employees[i], 1, employeeNode[i], true);
    for (int i = 9; i < 12; ++i) w.attendee(1, 1, 3, 31, 'I', terce[i], 1, kAreas1[i % 5], false);
    for (int i = 60; i < 66; ++i) w.attendee(1, 2, 1, 41, 'E', employees[i], 1, employeeNode[i], true);
    for (int i = 70; i < 79; ++i) w.attendee(1, 1, 3, 32, 'E', employees[i], 1, employeeNode[i], true);
    w.attendee(1, 1, 3, 32, 'F', famil[8], 1, kSections1[8], true);
    // Two employees of company 2 attend a session of company 1: their names
    // and units are found in their own company.
    w.attendee(1, 2, 1, 41, 'E', employees2[0], 2, 501, true);
    w.attendee(1, 2, 1, 41, 'E', employees2[1], 2, 50, false);

    const int nodes2[] = {501, 502, 511};
    for (int i = 0; i < 12; ++i) w.attendee(2, 1, 1, 51, 'E', employees2[i], 2, nodes2[i % 3], true);
    w.attendee(2, 1, 1, 51, 'I', terce2, 2, 51, false);
    for (int i = 5; i < 15; ++i) w.attendee(2, 1, 2, 52, 'E', employees2[i], 2, nodes2[i % 3], true);
}

TSessionRef SyntheticSession(int attendees) { return {1, QDate(2026, 12, 15), 1, 1, 1, attendees}; }

void WriteSyntheticData(TRowWriter& rw, int attendees, int sessions)
{
    Writer w(rw);
    w.company(1, QStringLiteral("Empresa Sintética de Pruebas S.A."), QStringLiteral("ESP"), 800000001,
              QColor(120, 60, 150));
    // Four levels: one presidency, 4 managements, 16 areas, 64 sections.
    QVector<Node> nodes;
    QVector<QByteArray> names;
    names.reserve(1 + 4 + 16 + 64);
    auto add = [&](int number, int above, int level, int num, const QString& name) {
        names << name.toUtf8();
        nodes.append({number, above, level, num, nullptr});
    };
    add(1, 0, 1, 1, QStringLiteral("PRESIDENCIA"));
    QVector<int> sections;
    for (int g = 0; g < 4; ++g) {
        const int gn = 10 + g;
        add(gn, 1, 2, g + 1, QStringLiteral("GERENCIA %1").arg(g + 1));
        for (int a = 0; a < 4; ++a) {
            const int an = gn * 10 + a;
            add(an, gn, 3, g * 4 + a + 1, QStringLiteral("ÁREA %1.%2").arg(g + 1).arg(a + 1));
            for (int s = 0; s < 4; ++s) {
                const int sn = an * 10 + s;
                add(sn, an, 4, (g * 4 + a) * 4 + s + 1,
                    QStringLiteral("SECCIÓN %1.%2.%3").arg(g + 1).arg(a + 1).arg(s + 1));
                sections << sn;
            }
        }
    }
    for (int i = 0; i < nodes.size(); ++i) nodes[i].Name = names[i].constData();
    w.tree(1, nodes);

    w.position(1, 1, QStringLiteral("JEFE DE FORMACIÓN"));
    w.person("GN_TERCE", 1, 1000, QStringLiteral("Responsable"), QStringLiteral("De Pruebas"));
    w.person("BI_EMPLE", 1, 1000, QStringLiteral("Responsable"), QStringLiteral("De Pruebas"));
    w.contract(1, 1000, 1, sections.front(), "A");
    w.person("BI_EMPLE", 1, 2000, QStringLiteral("Formador"), QStringLiteral("Interno"));
    w.param(1, 1, "N");
    w.course(1, 1, 1, QStringLiteral("1"), QStringLiteral("CURSO SINTÉTICO"));
    const TSessionRef ref = SyntheticSession(attendees);
    for (int s = 1; s <= sessions; ++s)
        w.session(1, 1, 1, s,
                  s == 1 ? QStringLiteral("SESIÓN SINTÉTICA") : QStringLiteral("SESIÓN SINTÉTICA %1").arg(s), ref.Fecha,
                  ref.Fecha, {{ref.Fecha.day(), 8, 0, 12, 0}}, 1000, "I", 2000, QStringLiteral("SALA 1"));

    const char kinds[] = {'E', 'E', 'E', 'E', 'E', 'E', 'E', 'I', 'F', 'X'};
    const char* tables[] = {"BI_EMPLE", "GN_TERCE", "BI_FAMIL", "RL_EMPLE"};
    for (int i = 0; i < attendees; ++i) {
        const char kind = kinds[i % 10];
        const int t = kind == 'E' ? 0 : kind == 'I' ? 1 : kind == 'F' ? 2 : 3;
        const double code = 100000000.0 + i;
        w.person(tables[t], 1, code, generatedName(i), generatedSurname(i));
        for (int s = 1; s <= sessions; ++s)
            w.attendeeMode(1, 1, 1, s, kind, code, sections[(i * 13) % sections.size()], 2, 4);
    }
}
