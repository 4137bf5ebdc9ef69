#pragma once
// Rows for PostgreSQL's COPY ... FROM STDIN (FORMAT binary): every field as its length and its
// bytes, so that no value is ever quoted or escaped, and nothing in it can be read as anything
// but the value of its field.

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

namespace kvr {

class CopyData {
  public:
    CopyData() { clear(); }

    // Starts a row of `fields` fields.
    void row(int fields) {
        put16(qint16(fields));
        ++rows_;
    }
    void text(QByteArrayView value) {
        put32(qint32(value.size()));
        data_.append(value.data(), value.size());
    }
    void integer(qint32 value) {
        put32(4);
        put32(value);
    }
    // A date as the days from 1 January 2000 (QDate::toJulianDay() - 2451545).
    void date(qint32 daysFrom2000) { integer(daysFrom2000); }
    // A time of day in seconds from midnight.
    void time(int seconds) {
        put32(8);
        put64(qint64(seconds) * 1000000);
    }

    int rows() const { return rows_; }
    // The whole input of one COPY: the rows so far between the format's header and trailer.
    QByteArray finished() const {
        QByteArray out = data_;
        const char trailer[2] = {'\xff', '\xff'};
        out.append(trailer, 2);
        return out;
    }
    void clear() {
        data_.clear();
        rows_ = 0;
        static const char header[] = "PGCOPY\n\xff\r\n";
        data_.append(header, 11);  // its final zero byte included
        put32(0);                  // flags
        put32(0);                  // no header extension
    }

  private:
    void put16(qint16 v) {
        const qint16 be = qToBigEndian(v);
        data_.append(reinterpret_cast<const char*>(&be), 2);
    }
    void put32(qint32 v) {
        const qint32 be = qToBigEndian(v);
        data_.append(reinterpret_cast<const char*>(&be), 4);
    }
    void put64(qint64 v) {
        const qint64 be = qToBigEndian(v);
        data_.append(reinterpret_cast<const char*>(&be), 8);
    }

    QByteArray data_;
    int rows_ = 0;
};

}  // namespace kvr
