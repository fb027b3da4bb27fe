#pragma once

#include "MasterList.h"
#include "Money.h"

#include <QList>
#include <QString>

class Database;
class Dialect;
class QSqlRecord;

namespace GoodsText {
inline const QString EmptyCode = QStringLiteral("当前货品编号不能为空！");
inline const QString EmptyDepot = QStringLiteral("默认仓库不能为空,请输入仓库名！");
inline const QString DuplicateCode = QStringLiteral("商品编号重复，请重新输入！");
inline const QString SaveFailed = QStringLiteral("保存失败，请检测数据库连接！");
inline const QString RecordGone = ::RecordGone;
inline const QString NewUnitQuestion = QStringLiteral("此商品计量单位不存在，真的要新增此单位吗？");
inline const QString ChangeTypeQuestion = QStringLiteral("真的要改变当前所选商品的类型吗？");
inline const QString NothingSelected = QStringLiteral("请选择需要更改类型的货品资料！");
QString DeleteQuestion(const QString& name);
} // namespace GoodsText

// One goods record as the editor shows it.
struct GoodsRecord
{
    qint64 id = -1;
    QString code;
    QString name;
    QString type; // category path
    QString specs;
    QString unit;
    QString barCode;
    Money enterPrice; // reference sale price
    QString depot;    // default department
    double begAmount = 0;
    QString mem;
    bool flag = false; // disabled

    static GoodsRecord fromRecord(const QSqlRecord& r);
};

// One row of the opening-stock grid: a department with its quantity and cost.
struct OpeningStockRow
{
    QString depot;
    double amount = 0;
    Money price; // unit cost
    Money total; // amount × price

    // Sets the amount from quantity and unit cost (after either changed).
    void recompute() { total = price.times(amount); }
};

// Which box a refused save points at.
enum class GoodsField { None, Code, Depot };

struct GoodsSaveResult
{
    bool ok = false;
    QString message;
    GoodsField focus = GoodsField::None;
    bool failed = false;         // the save failed (an error, not a notice)
    qint64 id = -1;              // the saved record
    QString code;                // as stored (trimmed)
    QList<OpeningStockRow> rows; // the opening stock as prepared (rows with quantity 0 dropped)
};

// The goods a text typed where a goods code goes stands for when read as pinyin initials.
struct GoodsByInitials
{
    enum Outcome { None, One, Several };
    Outcome outcome = None;
    QString code; // the goods, when exactly one
    QString key;  // the text as initials (what a picker opened for several is filtered by)
    bool failed = false; // the look-up itself failed (lastError)
};

// The statement of GoodsCatalogue::byInitials for a search key (PinyinInitials::searchKey).
Sql GoodsByInitialsQuery(const QString& key, const Dialect& dialect);

// The codes of up to `limit` goods whose barcode is barCode (not empty). The look-up says the barcode
// index's condition too: over the goods that have a barcode only, the engine reads that index even
// where most goods have none.
Sql GoodsByBarCodeQuery(const QString& barCode, int limit);

// Search fields and table of the goods list.
const MasterListDef& GoodsListDef();

class GoodsCatalogue
{
public:
    explicit GoodsCatalogue(Database& db) : m_db(db) {}

    // The record with this id; id -1 when there is none.
    GoodsRecord load(qint64 id, bool* ok = nullptr);
    // The opening stock of a goods: its stored rows, then one row with quantity 0 for every
    // department that has none, so each department shows once.
    QList<OpeningStockRow> openingStock(const QString& code, bool* ok = nullptr);

    // Saves a goods with its opening stock, in one transaction. editing: rec.id is the record being
    // edited and loadedCode the code it was loaded with. Rows with quantity 0 are dropped, a unit
    // cost of 0 takes the reference price, F_begAmount becomes the sum of the quantities. When
    // editing, the name, category, specs (规格) and unit are copied into the goods' sales and
    // order lines, and a changed code moves its sales lines (order lines keep the old code).
    GoodsSaveResult save(GoodsRecord rec, bool editing, const QString& loadedCode, QList<OpeningStockRow> rows);

    // The enabled goods whose names' initials begin with the text: none, one (its code) or several.
    // A text that cannot be initials (PinyinInitials::searchKey) finds none.
    GoodsByInitials byInitials(const QString& typed);

    // Files the goods with these ids under a category, in one statement. Document lines keep theirs.
    bool changeCategory(const QList<qint64>& ids, const QString& path);

    // Deletes one goods (documents keep the codes and names they were written with).
    bool remove(qint64 id);
    QString lastError() const { return m_error; }

private:
    Database& m_db;
    QString m_error;
};
