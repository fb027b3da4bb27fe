#pragma once

#include <QString>

class Database;

// The one row of sysInfo as the company-information and options windows edit it. What follows from
// it for the running program (the company texts, the decimals, the price options and the number
// formats) is the caller's to keep. A database failure comes back as the text the operator reads.

namespace CompanyText {
inline const QString InfoSaved = QStringLiteral("当前公司信息更改成功！");
inline const QString OptionsSaved = QStringLiteral("当前软件设置更改成功！");
} // namespace CompanyText

struct CompanyInfo
{
    QString code;      // company name (F_Code)
    QString name;      // address (F_Name)
    QString manager;   // F_Manager
    QString phone;     // F_Phone
    QString handPhone; // fax (F_HandPhone)
    QString homepage;  // F_Homepage
    QString email;     // F_Email
    QString enroler;   // legal representative (F_Enroler)
    QString mem;       // company profile (F_Mem)
};

struct SystemOptions
{
    int qtyDecimals = 0;
    int priceDecimals = 0;
    int totalDecimals = 0;
    bool useLastPrice = false;
    bool useClientLastPrice = false;
};

namespace CompanySettings {

constexpr int MaxDecimals = 10;

// The first row of sysInfo; an empty table gives empty texts. False, with *error, on a database error.
bool LoadCompanyInfo(Database& db, CompanyInfo* out, QString* error);
// Writes the trimmed texts into sysInfo (every row: the table holds one); *stored receives them as
// written. False, with *error and *stored unchanged, when the statement failed.
bool SaveCompanyInfo(Database& db, const CompanyInfo& info, CompanyInfo* stored, QString* error);

// The decimals and price options of sysInfo (read when the main window is shown). An empty sysInfo
// gives no decimals and the options off; so does a failed read, which also sets *error.
bool LoadOptions(Database& db, SystemOptions* out, QString* error);
// Writes the options into sysInfo; *stored receives them as written: decimals kept within 0..10, the
// two price options never both on. False, with *error and *stored unchanged, on a database error.
bool SaveOptions(Database& db, const SystemOptions& options, SystemOptions* stored, QString* error);

// The address the home page field opens: the text trimmed, with "http://" in front when it does
// not begin with a web scheme. Empty for an empty field.
QString HomePageUrl(const QString& text);
// The mail address test of the e-mail field: ASCII letters, digits, '-', '.', '_' and '@' only;
// an '@' and no ".."; something before the first '@'; after it more than 3 characters whose first
// '.' lies before the last 3.
bool IsMailAddress(const QString& address);
// "mailto:" + the trimmed address with an empty subject; empty when the address fails the test.
QString MailUrl(const QString& address);

} // namespace CompanySettings
