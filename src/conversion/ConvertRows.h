// The rows a batch command walks: file name, folder and tick. The playlist model offers
// them in the program; a plain list serves the command-line tool and the tests.
#pragma once

#include <QList>
#include <QString>

class ConvertRows {
public:
    virtual ~ConvertRows() = default;
    virtual int count() const = 0;
    virtual QString name(int row) const = 0;   // file name with extension
    virtual QString folder(int row) const = 0; // folder with trailing "/"
    virtual bool checked(int row) const = 0;
    virtual void setChecked(int row, bool on) = 0;
};

class ConvertRowList : public ConvertRows {
public:
    struct Row {
        QString name;
        QString folder;
        bool checked = true;
    };

    // Adds a full path, split at its last "/", ticked.
    void addPath(const QString& path);

    int count() const override { return int(rows_.size()); }
    QString name(int row) const override { return rows_[row].name; }
    QString folder(int row) const override { return rows_[row].folder; }
    bool checked(int row) const override { return rows_[row].checked; }
    void setChecked(int row, bool on) override { rows_[row].checked = on; }

private:
    QList<Row> rows_;
};
