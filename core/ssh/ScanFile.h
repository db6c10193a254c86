#pragma once

#include <QByteArray>
#include <QString>

// The temporary key file of one host-key scan. Removed when the object goes,
// however the scan ends; a failure to remove it is ignored.
class ScanFile {
public:
    explicit ScanFile(QString path);
    ~ScanFile();
    ScanFile(const ScanFile&) = delete;
    ScanFile& operator=(const ScanFile&) = delete;

    const QString& path() const { return m_path; }

    // A plain (not atomic) write of data, then permissions 0600. Throws SystemError.
    void write(const QByteArray& data) const;

private:
    QString m_path;
};
