#pragma once
// The dataset layer: typed fields over rows of QVariant, named parameters, a
// cursor with the class library's events, and the in-memory table.
//
// Timing of the events (callers rely on it):
//   Open:   rows are fetched; the cursor is on the first row; calculated fields
//           of that row are computed; AfterOpen runs; then, when the result is
//           not empty, AfterScroll runs.
//   Moves:  First/Next/Prior/Last/Locate that land on a row compute that row's
//           calculated fields, then run AfterScroll. A move that stays (Next at
//           the last row) only sets Eof/Bof.
//   Handlers may open or move other datasets; that never moves this one.
//   As in the class library, First leaves Bof set and Last leaves Eof set, so
//   "First; while not Eof" and "Last; while not Bof" both visit every row.
// A null reads as empty text, 0 or an invalid date-time.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class TDataSet;

enum class TFieldType { Smallint, Integer, Float, DateTime, String, Blob };

struct TFieldDef {
    QString Name;
    TFieldType DataType = TFieldType::String;
    int Size = 0;             // characters, for String
    bool Required = false;    // never null in a fetched row
    bool FixedChar = false;   // blank-filled to Size
    bool Key = false;         // in-update, in-where, in-key
    bool Origin = false;      // carries the origin of its column
    bool Calculated = false;  // filled by OnCalcFields, never fetched
};

// The field-as-text conversion: a date-time as DateTimeToStr; a float holding
// a whole number as all its digits (1023456789 reads "1023456789"); other
// floats with up to 15 significant digits; integers in decimal; null as "".
QString VariantToFieldText(const QVariant& v, TFieldType type);

class TField {
public:
    TField(TDataSet* owner, TFieldDef def, int index);

    const QString& FieldName() const { return def_.Name; }
    TFieldType DataType() const { return def_.DataType; }
    int Size() const { return def_.Size; }
    const TFieldDef& Def() const { return def_; }
    int Index() const { return index_; }
    bool Calculated() const { return def_.Calculated; }

    QString DisplayLabel() const { return label_.isEmpty() ? def_.Name : label_; }
    void SetDisplayLabel(const QString& label) { label_ = label; }

    // Reads of the current row.
    bool IsNull() const;
    QVariant Value() const;
    QString AsString() const;
    int AsInteger() const;
    double AsFloat() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;

    // Writes to the current row: calculated fields during OnCalcFields, any
    // field of an in-memory table while a row is being inserted. A text is cut
    // to the field's size; a text given to an integer field is converted with
    // StrToInt (empty text makes it null). Raises EDatabaseError elsewhere.
    void SetValue(const QVariant& v);
    void SetAsString(const QString& s);
    void SetAsInteger(int v);
    void SetAsFloat(double v);
    void SetAsDateTime(const QDateTime& v);
    void Clear();

private:
    TDataSet* owner_;
    TFieldDef def_;
    int index_;
    QString label_;
};

class TParam {
public:
    explicit TParam(QString name) : name_(std::move(name)) {}
    const QString& Name() const { return name_; }
    const QVariant& Value() const { return value_; }
    bool IsNull() const { return value_.isNull(); }
    TFieldType DataType() const { return type_; }

    void SetAsSmallInt(qint16 v);
    void SetAsInteger(qint32 v);
    void SetAsWord(quint16 v);
    void SetAsFloat(double v);
    void SetAsString(const QString& v);
    void SetAsDate(const QDate& v);
    void SetAsDateTime(const QDateTime& v);
    void Clear();

private:
    QString name_;
    QVariant value_;
    TFieldType type_ = TFieldType::String;
};

// Parameters in order of appearance; a name that occurs twice in a statement
// is listed twice, and the value set through ParamByName (the first of that
// name) is bound to every occurrence.
class TParams {
public:
    int Count() const { return int(items_.size()); }
    TParam& operator[](int i) { return *items_[i]; }
    const TParam& operator[](int i) const { return *items_[i]; }
    TParam* FindParam(const QString& name) const;
    // Raises EDatabaseError "Parámetro '<name>' no encontrado".
    TParam& ParamByName(const QString& name) const;
    TParam& Add(const QString& name);
    void Clear() { items_.clear(); }
    // Rebuilds the list from the colon-prefixed names of `text` (not inside
    // quoted literals, not "::"), keeping values of names that stay.
    void ParseSQL(const QString& text);

private:
    std::vector<std::unique_ptr<TParam>> items_;
};

struct TLocateOptions {
    bool CaseInsensitive = false;
    bool PartialKey = false;
};

// The rows a dataset fetches, as the data server delivers them: columns typed
// from the schema, one vector of values per row.
struct TResultColumn {
    QString Name;
    TFieldType Type = TFieldType::String;
    int Size = 0;
    bool FixedChar = false;
};
struct TResultSet {
    QVector<TResultColumn> Columns;
    QVector<QVector<QVariant>> Rows;
    // The values already are what their columns' type, size and fill make
    // them (the data server's results): a field of the same shape takes
    // them as they are.
    bool Coerced = false;
};

class TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject* parent = nullptr);
    ~TDataSet() override;

    // Persistent fields, declared before the first open. A dataset without
    // persistent fields creates its fields from the result's columns at each
    // open (and removes them at close).
    TField* AddField(const TFieldDef& def);
    const QList<TField*>& Fields() const { return fields_; }
    int FieldCount() const { return int(fields_.size()); }
    TField* FindField(const QString& name) const;  // case-insensitive
    // Raises EDatabaseError "<dataset>: Campo '<name>' no encontrado".
    TField* FieldByName(const QString& name) const;

    void Open();
    void Close();
    bool Active() const { return active_; }
    void SetActive(bool on) { on ? Open() : Close(); }

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return rows_.isEmpty(); }
    int RecordCount() const { return int(rows_.size()); }
    int RecNo() const { return current_ + 1; }  // 1-based; 0 when empty

    // Moves to the first row, from the top, whose `field` matches `value`:
    // whole value, or for text fields a prefix (PartialKey) and/or ignoring
    // case. Returns false and stays when none matches.
    bool Locate(const QString& field, const QVariant& value, TLocateOptions options = {});

    // Events (see the timing above).
    std::function<void(TDataSet*)> AfterOpen;
    std::function<void(TDataSet*)> AfterScroll;
    std::function<void(TDataSet*)> OnCalcFields;

    // Internal access for fields.
    const QVariant& CurrentValue(int fieldIndex) const;
    void SetCurrentValue(int fieldIndex, const QVariant& v);

signals:
    // Opened, closed, scrolled or refreshed: what a data source passes on.
    void DataChanged();

protected:
    using Column = TResultColumn;
    using Result = TResultSet;
    // Fetches the rows of an open. Values are converted to the fields' types
    // by the dataset (fixed text blank-filled, long text cut).
    virtual Result InternalOpen() = 0;
    // One vector per row with a slot per field, in field order; the slots of
    // calculated fields stay null (their values live in calc_).
    QVector<QVector<QVariant>> rows_;
    QList<TField*> fields_;
    bool writable_ = false;  // in-memory table: rows may be inserted
    void moveTo(int row);
    void recalc();
    void notify();

    friend class TField;
    int current_ = -1;
    bool active_ = false;
    bool eof_ = true;
    bool bof_ = true;
    bool persistent_ = false;
    bool inCalc_ = false;
    QVector<QVariant> calc_;  // calculated values of the current row
    QVector<QVariant>* editRow_ = nullptr;

    void checkActive() const;
    void buildFields(Result&& r);
    void removeCreatedFields();
    void addToIndex(TField* f);
    QHash<QString, TField*> byName_;  // fields by their exact name
};

// The field type that holds a value of `type`: Smallint for 16-bit integers,
// Integer for the other integers and booleans, Float, DateTime for dates and
// date-times, Blob for bytes, String for anything else.
TFieldType FieldTypeOfValue(QMetaType type);

// Converts `v` to what a field of `def` holds: int for the integers, double,
// QDateTime, QString (cut to Size, blank-filled when FixedChar) or QByteArray;
// a null stays null. A text for a number goes through the class library's
// conversion (empty text gives null) and raises EConvertError when invalid.
QVariant CoerceFieldValue(const QVariant& v, const TFieldDef& def);

// The in-memory table of the class library: open from creation, rows inserted
// and posted by the program, kept in ascending order of IndexFieldName as the
// Spanish locale sorts text; equal keys keep their arrival order.
class TClientDataSet : public TDataSet {
    Q_OBJECT
public:
    explicit TClientDataSet(QObject* parent = nullptr);
    QString IndexFieldName;
    void CreateDataSet();   // opens empty with the persistent fields
    void EmptyDataSet();    // removes every row; stays open
    void Insert();          // starts a new row; fields are then set
    void Append() { Insert(); }
    void Post();            // stores the row at its index position; cursor on it
                            // (Insert while a row is pending posts that row first)
    void Cancel();

protected:
    Result InternalOpen() override;

private:
    int insertPosition(const QVector<QVariant>& row) const;
    QVector<QVariant> pending_;
};

class TDataServer;

// The connection component of the remote datasets: carries the identity of
// the data server and reaches an in-process TDataServer over QtSql.
class SDCOMConnection : public QObject {
    Q_OBJECT
public:
    explicit SDCOMConnection(QObject* parent = nullptr);
    ~SDCOMConnection() override;
    QString ServerGUID;
    QString ServerName;

    struct Params {
        QString Protocol;  // "SQLITE" or "PG"
        QString Server;    // SQLite file path, or PostgreSQL connection string without password
        QString User;
        QString Password;
    };
    void SetParams(const Params& p) { params_ = p; }
    const Params& ConnParams() const { return params_; }
    // Opens the database on first use. Raises EDatabaseError with a Spanish
    // message carrying the server's own text (never the password).
    void Open();
    void Close();
    bool Connected() const;
    TDataServer& Server();

private:
    Params params_;
    std::unique_ptr<TDataServer> server_;
};

// A client dataset bound to a named provider of the data server. Opening it
// sends the command text (or, when empty, the provider runs its own
// statement) with the parameter values; every open asks the server anew.
class SClientDataSet : public TDataSet {
    Q_OBJECT
public:
    explicit SClientDataSet(QObject* parent = nullptr);

    QString ProviderName;
    // The connection: either set directly, or named as "Form.Component" and
    // resolved through the application object when the dataset opens.
    SDCOMConnection* RemoteServer = nullptr;
    QString RemoteServerName;
    int Company = 0;
    bool SAuditFields = false;
    bool StoreDefs = true;

    const QString& CommandText() const { return commandText_; }
    // Rebuilds Params from the colon-prefixed names of `text`.
    void SetCommandText(const QString& text);
    TParams& Params() { return params_; }
    TParam& ParamByName(const QString& name) { return params_.ParamByName(name); }

    SDCOMConnection* Connection();

protected:
    Result InternalOpen() override;

private:
    QString commandText_;
    TParams params_;
};

// A data source: passes its dataset's changes on to controls.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* parent = nullptr) : QObject(parent) {}
    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* ds);
    std::function<void(TDataSource*)> OnDataChange;

signals:
    void DataChanged();

private:
    TDataSet* dataSet_ = nullptr;
    QMetaObject::Connection conn_;
    QMetaObject::Connection gone_;
};
