// A certificate of any run a history may hold: any text in its fields, any
// procedure and outcome, any number of points, paths and coefficients with
// any values (not finite ones too). Drawing it must not crash or trip a
// sanitizer, and gives a whole PDF of at least one page.
#include "FuzzSupport.h"

#include "records/Certificate.h"

#include <QGuiApplication>

#include <cmath>
#include <cstring>
#include <limits>

using namespace velt;

// This definition replaces the weak default, so this target runs in a QGuiApplication.
QCoreApplication* velt::fuzz::makeApplication(int& argc, char** argv)
{
    // Fonts without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
}

namespace {

// Reads the input's bytes from its front; zeros once they run out.
class Bytes {
public:
    explicit Bytes(QByteArray bytes) : bytes_(std::move(bytes)) {}

    // Past the end, at_ stops advancing and every read yields zero, so even an empty input builds
    // a whole record.
    std::uint8_t byte() { return at_ < bytes_.size() ? static_cast<std::uint8_t>(bytes_.at(at_++)) : 0; }

    int integer()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            // The bytes are read big-endian: 00 00 01 02 gives 258 and FF FF FF FF gives -1.
            value = (value << 8) | byte();
        }
        return static_cast<int>(value);
    }

    // A number: mostly plain ones, sometimes the ends of the scale.
    double real()
    {
        // Five of the eight cases (3 to 7) give plain numbers.
        switch (byte() % 8) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return std::numeric_limits<double>::infinity();
        case 2: {
            std::uint64_t raw = 0;
            for (int i = 0; i < 8; ++i) {
                raw = (raw << 8) | byte();
            }
            double value = 0;
            // Copying the raw bits can give any double, including negatives, subnormals, -inf and
            // NaNs with payloads.
            std::memcpy(&value, &raw, sizeof value);
            return value;
        }
        default:
            // The remainder keeps the sign, so this ranges from -99.999 to 99.999: 123456 becomes
            // 23456 and then 23.456.
            return (integer() % 100000) / 1000.0;
        }
    }

    // One in four selector bytes gives no value; the selector byte is consumed before real reads
    // its own bytes.
    std::optional<double> optionalReal() { return byte() % 4 == 0 ? std::nullopt : std::optional<double>(real()); }
    std::optional<bool> optionalFlag()
    {
        const int b = byte() % 3;
        // A byte value of 0 gives no flag, 1 gives true and 2 gives false.
        return b == 0 ? std::nullopt : std::optional<bool>(b == 1);
    }

    // A text up to the next NUL byte.
    QString text()
    {
        const qsizetype end = bytes_.indexOf('\0', at_);
        const qsizetype stop = end < 0 ? bytes_.size() : end;
        const QString out = QString::fromUtf8(bytes_.mid(at_, stop - at_));
        // With no NUL, at_ moves past the end, so every later text is empty and every later byte
        // is zero.
        at_ = stop + 1;
        return out;
    }

private:
    QByteArray bytes_;
    qsizetype at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in(fuzz::bytesOf(data, size));
    RunRecord run;
    run.kind = kRunKinds[in.byte() % std::size(kRunKinds)];
    run.result = kRunResults[in.byte() % std::size(kRunResults)];
    // A negative integer puts the start before the epoch.
    run.started = QDateTime::fromSecsSinceEpoch(in.integer(), Qt::UTC);
    // The condition byte is read before the seconds byte, so the end is either unset or 0 to 255
    // seconds after the start.
    run.ended = in.byte() % 2 ? run.started.addSecs(in.byte()) : QDateTime();
    run.deviceKind = in.byte() % 5;
    run.address = in.byte();
    run.baud = in.integer();
    run.calibratorAddress = in.byte();
    run.coef07 = in.byte() % 2;
    run.admissibleError = in.real();
    run.temperature = in.optionalReal();
    run.inputChannel = in.byte();
    run.outputChannel = in.byte();
    run.settlingAdc = in.integer();
    run.settlingDac = in.integer();
    run.measurementSamples = in.integer();
    // These bounds keep each input's work small: at most 63 points, 7 paths and 15 coefficients.
    const int points = in.byte() % 64;
    const int paths = in.byte() % 8;
    const int coefficients = in.byte() % 16;
    // The reads below run in a fixed order; that order is what gives each input byte its meaning.
    for (int i = 0; i < points; ++i) {
        RunPoint p;
        p.channel = in.byte();
        p.nominal = in.real();
        p.calibratorValue = in.optionalReal();
        p.deviceValue = in.optionalReal();
        p.error = in.optionalReal();
        p.admissible = in.optionalReal();
        p.passed = in.optionalFlag();
        p.path = in.text();
        run.points.append(p);
    }
    for (int i = 0; i < paths; ++i) {
        RunPathResult p;
        p.channel = in.byte();
        p.error = in.real();
        p.admissible = in.real();
        p.passed = in.byte() % 2;
        p.field = in.text();
        p.path = in.text();
        p.errorText = in.text();
        run.paths.append(p);
    }
    for (int i = 0; i < coefficients; ++i) {
        RunCoefficient c;
        c.before = in.optionalReal();
        c.after = in.optionalReal();
        c.name = in.text();
        run.coefficients.append(c);
    }
    // The texts come after the lists, so they take whatever bytes the lists left.
    run.id = in.text();
    run.message = in.text();
    run.deviceType = in.text();
    run.firmware = in.text();
    run.serial = in.text();
    run.port = in.text();
    run.calibratorModel = in.text();
    run.classText = in.text();
    run.operatorName = in.text();
    run.computer = in.text();
    run.programVersion = in.text();

    const QByteArray pdf = certificatePdf(run);
    fuzz::require(pdf.startsWith("%PDF-"), "the certificate is not a PDF");
    fuzz::require(pdf.trimmed().endsWith("%%EOF"), "the certificate's PDF is cut short");
    // "/Type /Page" also matches inside "/Type /Pages", so each page-tree node is counted on both
    // sides; only a page object makes the left count larger.
    fuzz::require(pdf.count("/Type /Page") > pdf.count("/Type /Pages"), "the certificate has no page");
    return 0;
}
