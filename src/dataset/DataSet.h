#pragma once
// A dataset: typed fields over rows of QVariant, a cursor with the class
// library's events. Subclasses say where the rows come from.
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
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <vector>

#include "clib/Export.h"
#include "dataset/Field.h"
#include "datatypes/FieldDef.h"
#include "datatypes/ResultSet.h"

struct TLocateOptions {
    bool CaseInsensitive = false;
    bool PartialKey = false;
};

class ZAFREL_OPR_EXPORT TDataSet : public QObject, public TFieldOwner {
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
    // How many times the dataset was opened: tells one open's rows from the
    // next one's.
    unsigned Opens() const { return opens_; }
    void SetActive(bool on) { on ? Open() : Close(); }

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return store_.RowCount() == 0; }
    int RecordCount() const { return store_.RowCount(); }
    int RecNo() const { return current_ + 1; }  // 1-based; 0 when empty

    // Moves to the first row, from the top, whose `field` matches `value`:
    // whole value, or for text fields a prefix (PartialKey) and/or ignoring
    // case. Returns false and stays when none matches.
    bool Locate(const QString& field, const QVariant& value, TLocateOptions options = {});

    // The stored value of field `fieldIndex` in row `row` (0-based), read
    // without moving the cursor, so no event runs. A calculated field has a
    // value in the current row only: elsewhere, and out of range, null.
    QVariant RowValue(int row, int fieldIndex) const;

    // Events (see the timing above).
    std::function<void(TDataSet*)> AfterOpen;
    std::function<void(TDataSet*)> AfterScroll;
    std::function<void(TDataSet*)> OnCalcFields;

    // The current row's value of a field, and its write (what TField does).
    const QVariant& CurrentValue(int fieldIndex) const override;
    void SetCurrentValue(int fieldIndex, const QVariant& v) override;

signals:
    // Opened, closed, scrolled or refreshed: what a data source passes on.
    void DataChanged();

protected:
    // Fetches the rows of an open. Values are converted to the fields' types
    // by the dataset (fixed text blank-filled, long text cut).
    virtual TResultSet InternalOpen() = 0;

    // For a dataset that holds rows the program writes (the in-memory table).
    // Raises EDatabaseError when the dataset is closed.
    void CheckActive() const;
    // Removes every row; the dataset stays open, the cursor on no row.
    void RemoveRows();
    // Stores `row` (a slot per field) at `position`, puts the cursor on it
    // and computes its calculated fields.
    void InsertRow(int position, QVector<QVariant> row);
    // While a row is being written, the fields read and write it instead of
    // the current row; nullptr ends that.
    void SetEditRow(QVector<QVariant>* row) { editRow_ = row; }
    bool Editing() const { return editRow_ != nullptr; }

private:
    void moveTo(int row);
    void recalc();
    // Removes every row and the cursor's place.
    void clearRows();
    void notify();
    void buildFields(TResultSet&& r);
    void removeCreatedFields();
    void addToIndex(TField* f);

    // Where row `row` is kept in store_.
    int stored(int row) const { return order_.empty() ? row : order_[size_t(row)]; }

    // The values of every row, kept compactly; columnOf_ gives each field's
    // column there (-1 for a calculated field: its values live in calc_,
    // for the current row only). order_ maps a row to where it is kept once
    // a row was inserted elsewhere than at the end (empty: in place).
    TRowStore store_;
    std::vector<int> columnOf_;
    // The result column of each field as the last open found it, by name.
    std::vector<int> source_;
    std::vector<int> order_;
    // The current row's values as its fields read them, each taken from the
    // store when first read after the cursor moved (taken_[i] == moves_).
    mutable QVector<QVariant> values_;
    mutable std::vector<unsigned> taken_;
    unsigned moves_ = 1;
    QList<TField*> fields_;
    QHash<QString, TField*> byName_;  // fields by their exact name
    // The fields created at the last open, once it closed (none for
    // persistent fields).
    QList<TField*> spare_;
    QHash<QString, TField*> spareByName_;
    int current_ = -1;
    unsigned opens_ = 0;
    bool active_ = false;
    bool eof_ = true;
    bool bof_ = true;
    bool persistent_ = false;
    bool inCalc_ = false;
    QVector<QVariant> calc_;  // calculated values of the current row
    QVector<QVariant>* editRow_ = nullptr;
};
