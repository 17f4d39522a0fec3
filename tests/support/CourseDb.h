#pragma once
// A fresh SQLite file with the module's schema and a handful of planned
// courses, reached through a real connection and data server.
#include "dataset/DCOMConnection.h"
#include "dataset/DataSet.h"

#include <QString>
#include <memory>

class CourseDb {
public:
    CourseDb();
    ~CourseDb();

    // Runs `sql` on the file directly; fails the test with the driver's error.
    void Exec(const QString& sql);

    SDCOMConnection* Connection() { return conn_.get(); }
    const QString& Path() const { return path_; }

    // The course lookup's query over FD_PLCUR, FD_CURSO and FD_DPLSE of company 1.
    static const QString kCourseQuery;

private:
    QString path_;
    QString name_;
    std::unique_ptr<SDCOMConnection> conn_;
};
