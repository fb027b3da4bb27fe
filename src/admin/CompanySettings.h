#pragma once

#include <QString>

// The one row of sysInfo as the company-information and options windows edit it, and the globals
// that follow it (CompanyName/Phone/Fax, the decimals, the price options and the number formats).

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

// The first row of sysInfo; an empty table gives empty texts. False (reported) on a database error.
bool LoadCompanyInfo(CompanyInfo* out);
// Writes the trimmed texts into sysInfo (every row: the table holds one) and then sets CompanyName,
// CompanyPhone and CompanyFax. False, with the failure reported and the globals unchanged, when the
// statement failed.
bool SaveCompanyInfo(const CompanyInfo& info);

// The options as the globals hold them now.
SystemOptions CurrentOptions();
// Reads the decimals and price options of sysInfo into the globals and builds the number formats
// (when the main window is shown). An empty sysInfo leaves the decimals at 0 and the options off.
void LoadNumberSettings();
// Writes the options into sysInfo and, once that succeeded, into the globals, and rebuilds the
// number formats. Decimals are kept within 0..10. False (reported) on a database error: the
// globals stay as they were.
bool SaveOptions(const SystemOptions& options);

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
