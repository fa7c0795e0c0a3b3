#pragma once
// A print service of the test's own: cupsd started in a private folder with
// its own configuration, spool, logs and Unix socket, and PDF printers
// whose device is a file there (a queue that takes the PDF, applies the
// page range and copies with the print service's own filters and writes the
// PDF it would send a printer). The process's CUPS client is pointed at it;
// the daemon is stopped with the object.

#include "app/print/preview_vb.h"

#include <cups/cups.h>

#include <QCoreApplication>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace cups_test {

// Whether something listens on the Unix socket `path`.
inline bool SocketAnswers(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    qstrncpy(addr.sun_path, name.constData(), sizeof addr.sun_path);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

class PrivateCups {
public:
    ~PrivateCups() { stop(); }

    // Starts the daemon; empty on success, else why it cannot run here.
    // `history`: the service keeps the jobs that ended (PreserveJobHistory).
    QString start(bool history = true)
    {
        cupsd_ = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        lpadmin_ = QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (cupsd_.isEmpty() || lpadmin_.isEmpty())
            return QStringLiteral("cupsd or lpadmin is not installed (packages cups, cups-client)");
        if (!QFile::exists(QStringLiteral("/usr/lib/cups/filter/pdftopdf")))
            return QStringLiteral("the pdftopdf filter is not installed (package cups-filters)");
        // A short path: the socket's name must fit a sockaddr_un.
        dir_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/qvcups-XXXXXX"));
        if (!dir_->isValid())
            return QStringLiteral("no private folder");
        const QString root = dir_->path();
        // The filters run as lp: they must reach the spool and the temporary folder.
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        for (const char *sub : {"conf/ppd", "spool/tmp", "cache", "state", "log", "out", "bin/backend", "dev"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        // The print service's programs, with a device of the test's own
        // among the backends.
        for (const QString &sub : QDir(QStringLiteral("/usr/lib/cups")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (sub != QLatin1String("backend"))
                QFile::link(QStringLiteral("/usr/lib/cups/") + sub, root + QStringLiteral("/bin/") + sub);
        write(QStringLiteral("bin/backend/qvdev"),
              QStringLiteral("#!/bin/sh\n"
                             "# A device that fails while <queue>.broken exists, else writes the job to its path.\n"
                             "[ $# -eq 0 ] && exit 0\n"
                             "if [ -e '%1/'\"$PRINTER\".broken ]; then echo 'ERROR: 給紙できません' >&2; exit 1; fi\n"
                             "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"${DEVICE_URI#qvdev:}\"\n")
                  .arg(root));
        QFile::setPermissions(root + QStringLiteral("/bin/backend/qvdev"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        ::chmod(QFile::encodeName(root + QStringLiteral("/dev")).constData(), 0777);
        ::chmod(QFile::encodeName(root + QStringLiteral("/spool/tmp")).constData(), 01777);
        socket_ = root + QStringLiteral("/cups.sock");

        write(QStringLiteral("conf/cupsd.conf"), QStringLiteral(R"(LogLevel warn
Listen %1
Browsing Off
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
PreserveJobHistory %2
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
)")
                                                           .arg(socket_, history ? QStringLiteral("Yes") : QStringLiteral("No")));
        const QString user = ::geteuid() == 0 ? QStringLiteral("User lp\nGroup lp\nSystemGroup root\n") : QString();
        write(QStringLiteral("conf/cups-files.conf"), user + QStringLiteral(R"(ServerRoot %1/conf
RequestRoot %1/spool
TempDir %1/spool/tmp
CacheDir %1/cache
StateDir %1/state
AccessLog %1/log/access_log
ErrorLog %1/log/error_log
PageLog %1/log/page_log
Printcap %1/printcap
ServerBin %1/bin
FileDevice Yes
)")
                                                                .arg(root));

        daemon_.setProcessChannelMode(QProcess::MergedChannels);
        daemon_.start(cupsd_, {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/conf/cupsd.conf"),
                               QStringLiteral("-s"), root + QStringLiteral("/conf/cups-files.conf")});
        if (!daemon_.waitForStarted(10000))
            return QStringLiteral("cupsd does not start: %1").arg(daemon_.errorString());
        QElapsedTimer t;
        t.start();
        while (!answers()) {
            if (daemon_.state() != QProcess::Running || t.elapsed() > 15000) {
                const QString why = QString::fromLocal8Bit(daemon_.readAll()) + log();
                stop();
                return QStringLiteral("cupsd does not answer on %1: %2").arg(socket_, why.trimmed());
            }
            QThread::msleep(50);
        }
        use();
        return {};
    }

    // Points the process's print-service clients at this daemon alone (the
    // one last started is pointed at already): its socket, and its folder
    // for the user's own printer options (lpoptions) of this run.
    void use() const
    {
        ::setenv("CUPS_SERVER", QFile::encodeName(socket_).constData(), 1);
        cupsSetServer(QFile::encodeName(socket_).constData());
        ::setenv("CUPS_SERVERROOT", QFile::encodeName(path(QStringLiteral("conf"))).constData(), 1);
        if (::geteuid() != 0)
            ::setenv("HOME", QFile::encodeName(dir_->path()).constData(), 1);
    }

    // A PDF printer whose every job waits in its last filter until the test
    // says go (the job then prints) or fail (the filter fails).
    QString addSlowPrinter(const QString &name, const QString &out, const QStringList &more = {})
    {
        const QString flag = path(name);
        const QString filter = path(name + QStringLiteral("-filter.sh"));
        write(name + QStringLiteral("-filter.sh"),
              QStringLiteral("#!/bin/sh\n"
                             "while [ ! -e '%1.go' ] && [ ! -e '%1.fail' ]; do sleep 0.1; done\n"
                             "[ -e '%1.fail' ] && exit 1\n"
                             "if [ -n \"$6\" ]; then exec cat \"$6\"; else exec cat; fi\n")
                  .arg(flag));
        QFile::setPermissions(filter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        return addPdfPrinter(name, out, QStringList{QStringLiteral("-o"), QStringLiteral("printer-error-policy=abort-job")} + more,
                             filter);
    }
    // A PDF printer on a device that fails (the service's error policy then
    // stops the printer) until `mendDevice`; its jobs are written to
    // dev/<name>.pdf.
    QString addBrokenPrinter(const QString &name)
    {
        write(name + QStringLiteral(".broken"), QString());
        const QString ppd = path(name + QStringLiteral(".ppd"));
        write(name + QStringLiteral(".ppd"), pdfPpd(QStringLiteral("-"), false));
        return run(QStringLiteral("lpadmin"),
                   {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                    QStringLiteral("qvdev:") + path(QStringLiteral("dev/%1.pdf").arg(name)), QStringLiteral("-P"), ppd,
                    QStringLiteral("-o"), QStringLiteral("printer-error-policy=stop-printer")});
    }
    void mendDevice(const QString &name) const { QFile::remove(path(name + QStringLiteral(".broken"))); }

    // Lets the waiting jobs of a slow printer print (`go`) or fail.
    void letSlowPrinter(const QString &name, bool go) const
    {
        QFile f(path(name) + (go ? QStringLiteral(".go") : QStringLiteral(".fail")));
        f.open(QIODevice::WriteOnly);
    }

    // The daemon falls silent (it keeps its socket and answers nothing) or
    // speaks again.
    void silence(bool silent) const
    {
        if (daemon_.state() == QProcess::Running)
            ::kill(pid_t(daemon_.processId()), silent ? SIGSTOP : SIGCONT);
    }

    // A client configuration naming this daemon, as a workstation's own
    // names its print server (the process's CUPS_SERVER is then not needed).
    void writeClientConf() const { write(QStringLiteral("conf/client.conf"), QStringLiteral("ServerName %1\n").arg(socket_)); }
    QString socket() const { return socket_; }

    void stop()
    {
        silence(false);
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            if (!daemon_.waitForFinished(10000)) {
                daemon_.kill();
                daemon_.waitForFinished(5000);
            }
        }
    }

    // Runs one of the print service's commands against this daemon; empty
    // on success, else its output.
    QString run(const QString &program, const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CUPS_SERVER"), socket_);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        const QString found = QStandardPaths::findExecutable(
            program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
        p.start(found.isEmpty() ? program : found, args);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
            return QStringLiteral("%1 did not finish").arg(program);
        return p.exitCode() == 0 ? QString() : QString::fromLocal8Bit(p.readAll()).trimmed() + QStringLiteral(" ");
    }

    // Starts the daemon with one PDF printer "PDF" writing to out/PDF.pdf;
    // empty on success, else why it cannot run here.
    QString startWithPdfPrinter()
    {
        QString why = start();
        if (why.isEmpty())
            why = addPdfPrinter(QStringLiteral("PDF"), path(QStringLiteral("out/PDF.pdf")));
        return why;
    }

    // A PDF printer writing each job to the file `out` (replaced by each
    // job); `filter` is the printer's last filter ("-": none).
    QString addPdfPrinter(const QString &name, const QString &out, const QStringList &more = {},
                          const QString &filter = QStringLiteral("-"), bool duplex = false)
    {
        const QString ppd = path(name + QStringLiteral(".ppd"));
        write(name + QStringLiteral(".ppd"), pdfPpd(filter, duplex));
        QStringList args{QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                         QStringLiteral("file://") + out, QStringLiteral("-P"), ppd};
        return run(QStringLiteral("lpadmin"), args + more);
    }

    QString path(const QString &name) const { return dir_->filePath(name); }
    QString log() const { return read(QStringLiteral("log/error_log")); }
    QString pageLog() const { return read(QStringLiteral("log/page_log")); }

private:
    bool answers() const { return SocketAnswers(socket_); }

    void write(const QString &name, const QString &text) const
    {
        QFile f(path(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text.toUtf8());
    }

    QString read(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // A printer that takes PDF: the print service's pdftopdf filter applies
    // the page range, the copies (made by the filter: the printer makes
    // none itself) and the paper, and the result goes to the device as is.
    static QString pdfPpd(const QString &filter, bool duplex)
    {
        QString sizes, regions, areas, dimensions;
        const struct {
            const char *name;
            int w, h;
        } papers[] = {{"A4", 595, 842}, {"A3", 842, 1191}, {"B5", 516, 729}, {"Letter", 612, 792}};
        for (const auto &p : papers) {
            const QString n = QString::fromLatin1(p.name);
            const QString code = QStringLiteral("\"<</PageSize[%1 %2]>>setpagedevice\"\n").arg(p.w).arg(p.h);
            sizes += QStringLiteral("*PageSize %1/%1: ").arg(n) + code;
            regions += QStringLiteral("*PageRegion %1/%1: ").arg(n) + code;
            areas += QStringLiteral("*ImageableArea %1/%1: \"0 0 %2 %3\"\n").arg(n).arg(p.w).arg(p.h);
            dimensions += QStringLiteral("*PaperDimension %1/%1: \"%2 %3\"\n").arg(n).arg(p.w).arg(p.h);
        }
        return QStringLiteral(R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "QVPDF.PPD"
*Manufacturer: "Local"
*Product: "(PDF file)"
*ModelName: "PDF file"
*ShortNickName: "PDF file"
*NickName: "PDF file"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsManualCopies: True
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 %1"
*OpenUI *PageSize: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
)ppd").arg(filter) + sizes + QStringLiteral("*CloseUI: *PageSize\n*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n*DefaultPageRegion: A4\n") +
               regions + QStringLiteral("*CloseUI: *PageRegion\n*DefaultImageableArea: A4\n") + areas +
               QStringLiteral("*DefaultPaperDimension: A4\n") + dimensions +
               (duplex ? QStringLiteral("*OpenUI *Duplex/Double-Sided: PickOne\n*OrderDependency: 20 AnySetup *Duplex\n"
                                        "*DefaultDuplex: None\n*Duplex None/Off: \"\"\n"
                                        "*Duplex DuplexNoTumble/Long Edge: \"\"\n*Duplex DuplexTumble/Short Edge: \"\"\n"
                                        "*CloseUI: *Duplex\n")
                       : QString());
    }

    QString cupsd_, lpadmin_, socket_;
    std::unique_ptr<QTemporaryDir> dir_;
    QProcess daemon_;
};

// A print service that takes the connection and never answers: a socket
// that listens and accepts nobody.
class SilentService {
public:
    SilentService()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr *>(&addr), len) == 0 && ::listen(fd_, 16) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            server_ = QStringLiteral("127.0.0.1:%1").arg(ntohs(addr.sin_port));
    }
    ~SilentService()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    QString server() const { return server_; }

private:
    int fd_ = -1;
    QString server_;
};

// Waits until every job the previews handed over has ended and what it
// came to has been told.
inline void WaitForFollowedJobs()
{
    QElapsedTimer t;
    t.start();
    while (TF_preview_vb::FollowedJobs() > 0 && t.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    QCoreApplication::processEvents();
}

}  // namespace cups_test
