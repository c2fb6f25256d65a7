#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace velt {

class Exchange;

// Messages of the address range check of the range mode (caption "Ошибка").
inline const QString kSearchMinAddressMessage =
    QStringLiteral("Минимальное значение диаппазона адресов должно лежать в пределах 1-254!");
inline const QString kSearchMaxAddressMessage =
    QStringLiteral("Максимальное значение диаппазона адресов должно лежать в пределах 1-254!");
inline const QString kSearchRangeOrderMessage =
    QStringLiteral("Максимальное значение диаппазона адресов должно быть больше минимального");
// Title of the result list after a search, with and without devices found.
inline const QString kFoundTitle = QStringLiteral("Найденные приборы:");
inline const QString kNothingFound = QStringLiteral("Приборы не найдены");
constexpr int kSearchAddressMin = 1;
constexpr int kSearchAddressMax = 254;

// Checks the typed range texts as the range mode does: each an integer in
// 1-254, the maximum not below the minimum. Returns the first failure's
// message, or nothing with *min and *max set.
std::optional<QString> checkSearchRange(const QString& minText, const QString& maxText, int* min, int* max);

// One device found: the four columns of lvPortList.
struct SearchRow {
    QString port;    // "Порт"
    QString speed;   // "Скор."
    QString address; // "Адрес": the address text of the device's own reply
    QString type;    // "Тип": the detailed type, empty when the identity was not read
};

// What the search probes (the checked entries of the option lists).
struct SearchOptions {
    QStringList ports;         // checked ports of clbPortSearchList, in list order
    QList<int> speedIndexes;   // checked indexes of clbSpeedSearchOptions, in list order
    bool oneDeviceMode = true; // chbAdresMode: ask address 0 once per port and speed
    int minAddress = 1;        // range mode, checked with checkSearchRange
    int maxAddress = 5;
};

// What the search asks of the window beyond control properties. Every member
// may be empty.
// They are called on the thread that runs the operation.
struct SearchHooks {
    // Enability(enable, enableWrite): the operation controls.
    std::function<void(bool enable, bool enableWrite)> enability;
    // Forgets the channel configuration shown in status-bar panel 4.
    std::function<void()> forgetChannelConfiguration;
    // Clears lvPortList.
    std::function<void()> clearRows;
    // Appends a row (its type column still empty).
    std::function<void(const SearchRow& row)> addRow;
    // Sets the type column of the row with this index (0 = first row added).
    std::function<void(int rowIndex, const QString& type)> setRowType;
    // Selects a found device as the connection settings: its port in cbPORTI,
    // its speed in cbSpeed and its address in edAdres. The session's address,
    // shown speed index and address-0 permission are already set.
    std::function<void(const SearchRow& row, int speedIndex)> selectConnection;
};

// The search of btnSearch over ports, speeds and addresses. run() blocks the
// calling thread (a worker thread in the window); requestStop() may be called
// from any thread and ends the search before its next probe. The stop is the
// cancel request of the session's running operation.
class Search {
public:
    Search(Exchange& exchange, SearchHooks hooks);

    // Begins the search as the session's operation (a stop left from an
    // earlier run is forgotten) and marks the search running in the session
    // (pages and closing are refused from now on).
    // Called where the search is started, before run() is handed to the
    // worker, so that a stop requested in between is honoured.
    void prepare();

    // btnSearchClick after the window's busy guard, post-write pause and
    // range check. The rows found stay available in rows().
    void run(const SearchOptions& options);

    // Button1Click.
    void requestStop();

    QList<SearchRow> rows() const { return rows_; }

private:
    void prepareWindow();
    void finish();
    // Probes one port at one speed; false when a stop was requested.
    bool probePortAndSpeed(const QString& port, int speedIndex);
    // One probe of address (0 in one-device mode); true when a device was found.
    bool probe(const QString& port, int speedIndex, int address);
    bool stopRequested() const;
    bool reopen(const QString& port, int baud);
    bool waitBeforeProbing();
    void advance(int steps);
    void identifyFound(int rowIndex, int address, int typeCode);
    void setSearchDetailedType(int rowIndex);

    Exchange& exchange_;
    SearchHooks hooks_;
    SearchOptions options_;
    QList<SearchRow> rows_;
    bool nothingFoundYet_ = true;
    double step_ = 0.0;
    double progress_ = 0.0;
    int searchTimeoutMs_ = 0;
};

} // namespace velt
