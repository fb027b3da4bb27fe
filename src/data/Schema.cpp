/*
 * Holds the database's tables and indexes as fixed lists, each built once, and turns them into
 * engine-specific DDL through a Dialect for a given schema version. Every table, column and index
 * carries the version it arrived in: a full build (schemaStatements) keeps everything up to a
 * version, and a step of an upgrade (introducedStatements) keeps only what that one version
 * brought. Statements come in a fixed order: engine extensions, then tables, then plain, prefix
 * and letter indexes, then the engine's remaining objects. findTable and columnLength answer
 * case-insensitive look-ups against the same lists.
 */
#include "Schema.h"

#include "Dialect.h"

#include <QStringList>

namespace {

using C = ColumnDef;
// Short names for the column types, so that each table below fits on a few lines.
constexpr ColType Id = ColType::Id, Txt = ColType::Text, Int = ColType::Int, Big = ColType::BigInt, Bit = ColType::Bit,
                  Mon = ColType::Money, Flt = ColType::Float, Dat = ColType::Date, Img = ColType::Image;

// The table list. Its order is the order in which schemaTableStatements creates the tables. A
// column given a version of its own is left out of CREATE TABLE for older versions and added by
// ALTER TABLE when that version is introduced. The third field marks a work table.
std::vector<TableDef> buildTables()
{
    // Filled in place and returned; schemaTables keeps the result for the rest of the run.
    std::vector<TableDef> t;
    // System and security
    t.push_back({"sysInfo", {{"F_ID", Id}, {"F_Code", Txt, 50}, {"F_Name", Txt, 10}, {"F_Manager", Txt, 50},
                             {"F_Phone", Txt, 50}, {"F_HandPhone", Txt, 50}, {"F_Homepage", Txt, 255},
                             {"F_Email", Txt, 255}, {"F_Enroler", Txt, 50}, {"F_Mem", Txt, 255},
                             {"F_BakPath", Txt, 255}, {"F_iAmount", Int}, {"F_iPrice", Int}, {"F_iTotal", Int},
                             {"F_b3", Bit}, {"F_b4", Bit}}});
    // F_PassWord holds an Argon2id string (about 100 characters).
    t.push_back({"OperList", {{"F_ID", Id}, {"F_Code", Txt, 50}, {"F_Name", Txt, 50}, {"F_PassWord", Txt, 255},
                              {"F_PartCode", Txt, 50}, {"F_Mem", Txt, 255}, {"F_Flag", Bit}, {"F_new", Bit},
                              {"F_edit", Bit}, {"F_del", Bit}, {"F_check", Bit}, {"F_set", Bit}}});
    t.push_back({"PartList", {{"F_ID", Id}, {"F_Code", Txt, 50}, {"F_Name", Txt, 50}, {"F_Mem", Txt, 255}, {"F_Flag", Bit}}});
    t.push_back({"Limits", {{"F_ID", Id}, {"F_Code", Txt, 50}, {"F_Name", Txt, 50}, {"F_Flag", Int}}});
    t.push_back({"PartLimit", {{"F_ID", Id}, {"F_PartCode", Txt, 50}, {"F_LmtCode", Txt, 50}}});
    t.push_back({"LogRec", {{"F_ID", Id}, {"F_EmpName", Txt, 50}, {"F_OperType", Txt, 255},
                            {"F_OperDate", Txt, 10}, {"F_OperTime", Txt, 8}}});
    // Layouts and import mappings
    t.push_back({"cfg_Grid", {{"F_ID", Id}, {"F_Name", Txt, 50}, {"F_Caption", Txt, 50}, {"F_FieldName", Txt, 50},
                              {"F_Width", Int}, {"F_ReadOnly", Bit}, {"F_Visible", Bit}, {"F_Order", Int},
                              {"F_Alignment", Int}, {"F_DisplayFormat", Txt, 50}, {"F_FooterValue", Txt, 50},
                              {"F_FooterType", Int}}});
    // No F_ID here, so createTableSql gives this table no identity column.
    t.push_back({"cfg_import", {{"F_tablename", Txt, 50}, {"S_Field", Txt, 50}, {"F_FieldName", Txt, 50},
                                {"F_Field", Txt, 255}, {"F_iFlag", Int}}});
    // Master data
    t.push_back({"t_code", {{"F_ID", Id}, {"F_name", Txt, 50}, {"F_type", Txt, 50}}});
    // Also without F_ID: its rows are told apart by F_flag and F_code, which ux_treecode_code
    // keeps unique within a kind.
    t.push_back({"t_treecode", {{"F_code", Txt, 50}, {"F_name", Txt, 50}, {"F_likecode", Txt, 255}, {"F_flag", Txt, 50}}});
    // F_PyCode arrives at kNameInitialsVersion: createTableSql leaves it out below that version,
    // and introducedStatements adds it to an existing t_goods at that version unless hasColumn
    // finds it there.
    t.push_back({"t_goods", {{"F_ID", Id}, {"F_Code", Txt, 50}, {"F_Name", Txt, 255}, {"F_Type", Txt, 255},
                             {"F_Spec", Txt, 255}, {"F_Unit", Txt, 50}, {"F_BarCode", Txt, 50},
                             {"F_EnterPrice", Mon}, {"F_SalePrice", Mon}, {"F_Depot", Txt, 50},
                             {"F_begAmount", Flt}, {"F_Mem", Txt, 255}, {"F_Flag", Bit},
                             {"F_PyCode", Txt, 255, kNameInitialsVersion}}});
    t.push_back({"t_begDept", {{"F_ID", Id}, {"F_Depot", Txt, 50}, {"F_GoodCode", Txt, 50}, {"F_Amount", Flt},
                               {"F_Price", Mon}, {"F_totalPrice", Mon}, {"F_EditDate", Dat}}});
    // F_CreditLimit is money, so its length of 0 is never read; its own version makes it an ALTER
    // TABLE at kCreditLimitVersion.
    t.push_back({"t_client", {{"F_ID", Id}, {"F_Code", Txt, 50}, {"F_Name", Txt, 255}, {"F_Type", Txt, 50},
                              {"F_LinkMan", Txt, 50}, {"F_Phone", Txt, 50}, {"F_Address", Txt, 255},
                              {"F_Postcode", Txt, 50}, {"F_fax", Txt, 50}, {"F_handPhone", Txt, 50},
                              {"F_BegPrice", Mon}, {"F_Mem", Txt, 255}, {"F_useFlag", Bit}, {"F_bank", Txt, 255},
                              {"F_account", Txt, 50}, {"F_ratecode", Txt, 50}, {"F_homepage", Txt, 255},
                              {"F_Email", Txt, 255}, {"F_Enrol", Txt, 50}, {"F_PyCode", Txt, 255, kNameInitialsVersion},
                              {"F_CreditLimit", Mon, 0, kCreditLimitVersion}}});
    t.push_back({"t_employee", {{"F_ID", Id}, {"F_Code", Txt, 50}, {"F_Name", Txt, 50}, {"F_Sex", Txt, 50},
                                {"F_duty", Txt, 50}, {"F_dept", Txt, 50}, {"F_type", Txt, 50}, {"F_phone", Txt, 50},
                                {"F_Mem", Txt, 255}, {"F_Flag", Bit}, {"F_imagePath", Txt, 255}, {"F_EmpImage", Img},
                                {"F_PyCode", Txt, 50, kNameInitialsVersion}}});
    // Documents
    const std::vector<ColumnDef> docHead = {
        {"F_ID", Id}, {"F_Code", Txt, 50}, {"F_Flag", Int}, {"F_OperFlag", Int}, {"F_MakeDate", Dat},
        {"F_date", Dat}, {"F_Maker", Txt, 50}, {"F_Auditer", Txt, 50}, {"F_AudDate", Dat}, {"F_CheckFlag", Bit},
        {"F_Client", Txt, 255}, {"F_Depot", Txt, 255}, {"F_EmpName", Txt, 50}, {"F_OldCode", Txt, 50},
        {"F_Mem", Txt, 255}, {"F_TotalPrice", Mon}};
    // Position 6 comes right after F_date (F_ID, F_Code, F_Flag, F_OperFlag, F_MakeDate, F_date),
    // so F_JHdate sits before F_Maker in ddDepotM's column order.
    std::vector<ColumnDef> ddHead = docHead;
    ddHead.insert(ddHead.begin() + 6, {"F_JHdate", Dat});
    t.push_back({"ddDepotM", ddHead});
    // depotM is the shared header with the four F_KP columns appended at the end; ddDepotM does
    // not get them.
    std::vector<ColumnDef> head = docHead;
    head.push_back({"F_KPflag", Bit});
    head.push_back({"F_KPdate", Dat});
    head.push_back({"F_KPtype", Txt, 50});
    head.push_back({"F_KPcode", Txt, 50});
    t.push_back({"depotM", head});
    // The shared line columns. ddDepotD takes them as they are, and depotD appends F_JHcode and
    // F_OldCode.
    const std::vector<ColumnDef> lines = {
        {"F_ID", Id}, {"F_Code", Txt, 50}, {"F_GoodCode", Txt, 50}, {"F_GoodName", Txt, 255}, {"F_Type", Txt, 255},
        {"F_Spec", Txt, 255}, {"F_Unit", Txt, 50}, {"F_Amount", Flt}, {"F_Price", Mon}, {"F_Rate", Flt},
        {"F_TotalPrice", Mon}, {"F_Mem", Txt, 255}};
    t.push_back({"ddDepotD", lines});
    std::vector<ColumnDef> dlines = lines;
    dlines.push_back({"F_JHcode", Txt, 50});
    dlines.push_back({"F_OldCode", Txt, 50});
    t.push_back({"depotD", dlines});
    // Spelled out rather than built from docHead: F_Code and F_OldCode are 255 wide here, and
    // there is no F_Depot or F_AudDate.
    t.push_back({"cashPayM", {{"F_ID", Id}, {"F_Code", Txt, 255}, {"F_Flag", Int}, {"F_OperFlag", Int},
                              {"F_MakeDate", Dat}, {"F_date", Dat}, {"F_Maker", Txt, 50}, {"F_Auditer", Txt, 50},
                              {"F_CheckFlag", Bit}, {"F_Client", Txt, 255}, {"F_Account", Txt, 50},
                              {"F_OutAccount", Txt, 50}, {"F_PayMode", Txt, 255}, {"F_PayType", Txt, 255},
                              {"F_EmpName", Txt, 50}, {"F_OldCode", Txt, 255}, {"F_Mem", Txt, 255},
                              {"F_TotalPrice", Mon}}});
    t.push_back({"cashPayD", {{"F_ID", Id}, {"F_Code", Txt, 50}, {"F_CGDCode", Txt, 50}, {"F_TotalPrice", Mon},
                              {"F_Mem", Txt, 255}}});
    // Work tables: private to each connection.
    t.push_back({"tempDdGood", {{"F_oldcode", Txt, 50}, {"F_JHcode", Txt, 50}, {"F_code", Txt, 50}, {"F_name", Txt, 255},
                                {"F_type", Txt, 255}, {"F_spec", Txt, 255}, {"F_unit", Txt, 50}, {"F_amount", Flt},
                                {"F_price", Mon}, {"F_rate", Flt}, {"F_totalprice", Mon}, {"F_yinWg", Flt},
                                {"F_yiWg", Flt}, {"F_yiTH", Flt}, {"F_weiWg", Flt}, {"F_flag", Int}}, true});
    t.push_back({"tempCode", {{"F_code", Txt, 255}}, true});
    t.push_back({"tempZhangkuan", {{"F_code", Txt, 50}, {"F_TotalPrice", Mon}, {"F_Yishou", Mon}, {"F_Yinshou", Mon}}, true});
    t.push_back({"tempBill", {{"F_goodCode", Txt, 50}, {"F_Code", Txt, 50}, {"F_makeDate", Dat}, {"F_type", Int},
                              {"F_amount", Flt}, {"F_price", Mon}, {"F_totalPrice", Mon}, {"F_flag", Int},
                              {"F_client", Txt, 255}}, true});
    t.push_back({"tempDepot", {{"F_depot", Txt, 255}, {"F_goodcode", Txt, 50}, {"F_goodname", Txt, 255},
                               {"F_spec", Txt, 100}, {"F_makeDate", Dat}, {"F_beginPrice", Mon}, {"F_enter", Flt},
                               {"F_enterPrice", Mon}, {"F_out", Flt}, {"F_outPrice", Mon}, {"F_end", Flt},
                               {"F_endPrice", Mon}, {"F_flag", Int}}, true});
    t.push_back({"tempUnit", {{"F_Unit", Txt, 255}, {"F_Begin", Mon}, {"F_Enter", Mon}, {"F_Out", Mon},
                              {"F_End", Mon}, {"F_Flag", Int}}, true});
    // F_MakeDate holds a date first, then a period label: text.
    t.push_back({"TempSaleFx", {{"F_MakeDate", Txt, 50}, {"F_TempDate", Dat}, {"F_Sale", Mon}, {"F_amount", Flt}}, true});
    // Sales totals per month, kind and goods (SalesMonths): computed from the lines, never taken
    // from a backup. Quantity and amount net of returns, in whole ten-thousandths.
    t.push_back({"salesGoodsMonth",
                 {{"F_Month", Dat, 0, kSalesMonthsVersion}, {"F_Flag", Int, 0, kSalesMonthsVersion},
                  {"F_GoodCode", Txt, 50, kSalesMonthsVersion}, {"F_GoodName", Txt, 255, kSalesMonthsVersion},
                  {"F_Type", Txt, 255, kSalesMonthsVersion}, {"F_Spec", Txt, 255, kSalesMonthsVersion},
                  {"F_Unit", Txt, 50, kSalesMonthsVersion}, {"F_Amount", Big, 0, kSalesMonthsVersion},
                  {"F_Total", Big, 0, kSalesMonthsVersion}},
                 false, true, kSalesMonthsVersion});
    // The months whose totals a save has changed since they were last summed.
    t.push_back({"salesMonthDirty", {{"F_Month", Dat, 0, kSalesMonthsVersion}}, false, true, kSalesMonthsVersion});
    // The pinyin initials of the goods', clients' and employees' names (NameInitials): one row for
    // each way a name's characters can be read, up to 16 per name; F_Table names the table and
    // F_RowID the row's F_ID. Computed from the names, never taken from a backup.
    t.push_back({"nameInitials",
                 {{"F_Table", Txt, 20, kNameVariantsVersion}, {"F_RowID", Big, 0, kNameVariantsVersion},
                  {"F_PyCode", Txt, 255, kNameVariantsVersion}},
                 false, true, kNameVariantsVersion});
    // Schema version of this database.
    t.push_back({"tarvo_schema", {{"F_Version", Int}}});
    // Returned by value; schemaTables copies it once into its static.
    return t;
}

// The plain indexes: name, table, column list as written into the DDL, unique flag, an optional
// WHERE condition, and the version they arrive in. An entry without a version takes the struct's
// default.
std::vector<IndexDef> buildIndexes()
{
    // Any index whose version is above the one being built is neither created nor listed by
    // schemaIndexNames.
    return {
        {"ux_depotM_code", "depotM", "F_Code", true},
        {"ux_ddDepotM_code", "ddDepotM", "F_Code", true},
        {"ux_cashPayM_code", "cashPayM", "F_Code", true},
        {"ix_depotM_client", "depotM", "F_Client"},
        {"ix_depotM_makedate", "depotM", "F_MakeDate"},
        {"ix_depotM_date", "depotM", "F_date"},
        {"ix_ddDepotM_client", "ddDepotM", "F_Client"},
        {"ix_ddDepotM_makedate", "ddDepotM", "F_MakeDate"},
        {"ix_ddDepotM_date", "ddDepotM", "F_date"},
        {"ix_cashPayM_client", "cashPayM", "F_Client"},
        {"ix_cashPayM_makedate", "cashPayM", "F_MakeDate"},
        {"ix_cashPayM_date", "cashPayM", "F_date"},
        {"ix_depotD_code", "depotD", "F_Code"},
        {"ix_depotD_goodcode", "depotD", "F_GoodCode"},
        {"ix_depotD_jhcode", "depotD", "F_JHcode"},
        {"ix_ddDepotD_code", "ddDepotD", "F_Code"},
        {"ix_ddDepotD_goodcode", "ddDepotD", "F_GoodCode"},
        {"ix_cashPayD_code", "cashPayD", "F_Code"},
        {"ix_cashPayD_cgdcode", "cashPayD", "F_CGDCode"},
        // The receivables read headers only, by client: these carry every column they read, so a
        // client's documents (or every client's, in client order) come from the index alone.
        // Version 4.
        {"ix_depotM_client_cover", "depotM", "F_Client, F_MakeDate, F_Flag, F_OperFlag, F_TotalPrice, F_Code", false,
         nullptr, 4},
        {"ix_cashPayM_client_cover", "cashPayM", "F_Client, F_MakeDate, F_Flag, F_OperFlag, F_TotalPrice, F_Code",
         false, nullptr, 4},
        {"ix_goods_code", "t_goods", "F_Code"},
        {"ix_goods_name", "t_goods", "F_Name"},
        {"ix_goods_type", "t_goods", "F_Type"},
        {"ix_client_code", "t_client", "F_Code"},
        {"ix_client_name", "t_client", "F_Name"},
        {"ix_employee_code", "t_employee", "F_Code"},
        {"ix_employee_name", "t_employee", "F_Name"},
        {"ix_begdept_goodcode", "t_begDept", "F_GoodCode"},
        {"ix_treecode_code", "t_treecode", "F_flag, F_code"},
        {"ix_code_type", "t_code", "F_type"},
        {"ix_cfggrid_name", "cfg_Grid", "F_Name"},
        {"ix_partlimit_part", "PartLimit", "F_PartCode, F_LmtCode"},
        {"ix_operlist_code", "OperList", "F_Code"},
        // Master codes are unique, case-insensitively like the columns (citext, NOCASE): "a01" and
        // "A01" are one code. A blank code is no code (the editors refuse it; rows without one are
        // what the empty-row clean-up removes), so the unique indexes leave such rows out. Being
        // partial, they cannot serve look-ups by a bound code: the plain indexes above do.
        // Version 2.
        {"ux_goods_code", "t_goods", "F_Code", true, "F_Code <> ''", 2},
        {"ux_client_code", "t_client", "F_Code", true, "F_Code <> ''", 2},
        {"ux_employee_code", "t_employee", "F_Code", true, "F_Code <> ''", 2},
        {"ux_treecode_code", "t_treecode", "F_flag, F_code", true, "F_code <> ''", 2}, // within a kind
        {"ux_operlist_code", "OperList", "F_Code", true, "F_Code <> ''", 2},
        {"ux_partlist_code", "PartList", "F_Code", true, "F_Code <> ''", 2},
        // A text typed into a goods line that is no goods code is looked up as a barcode; the look-up
        // says the index's condition too, so that the engine may read it. Over the whole column
        // before kBarCodeSetVersion.
        {"ix_goods_barcode", "t_goods", "F_BarCode", false, "F_BarCode <> ''", kBarCodeIndexVersion},
        // The month totals are read and replaced a month at a time; a month is marked once.
        {"ix_salesGoodsMonth_month", "salesGoodsMonth", "F_Month", false, nullptr, kSalesMonthsVersion},
        {"ux_salesMonthDirty_month", "salesMonthDirty", "F_Month", true, nullptr, kSalesMonthsVersion},
        // A name's initials are replaced, and a row's are looked for, by the row they belong to.
        {"ix_nameInitials_row", "nameInitials", "F_Table, F_RowID", false, nullptr, kNameVariantsVersion},
    };
}

} // namespace

// Indexes whose SQL only the dialect can write (Dialect::letterIndexSql). The function-local
// static is built on the first call, and its reference stays valid for the rest of the program.
const std::vector<LetterIndexDef>& letterIndexes()
{
    static const std::vector<LetterIndexDef> indexes = {
        {"ix_goods_name_letters", "t_goods", "F_Name", kLetterNamesVersion},
        {"ix_client_name_letters", "t_client", "F_Name", kLetterNamesVersion},
        {"ix_employee_name_letters", "t_employee", "F_Name", kLetterNamesVersion},
    };
    return indexes;
}

// Passed to Dialect::prefixIndexSql. The last entry adds two more column names, which that call
// reads beside the indexed column.
const std::vector<PrefixIndexDef>& prefixIndexes()
{
    static const std::vector<PrefixIndexDef> indexes = {
        {"ix_goods_pycode", "t_goods", "F_PyCode", kNameInitialsVersion},
        {"ix_client_pycode", "t_client", "F_PyCode", kNameInitialsVersion},
        {"ix_employee_pycode", "t_employee", "F_PyCode", kNameInitialsVersion},
        // The initials searched: those of one table beginning with the typed key, giving their rows.
        {"ix_nameInitials_pycode", "nameInitials", "F_PyCode", kNameVariantsVersion, "F_Table", "F_RowID"},
    };
    return indexes;
}

// Built on the first call; C++ makes that first initialisation happen once even if threads race.
// findTable's pointers point into this vector, so they stay valid.
const std::vector<TableDef>& schemaTables()
{
    static const std::vector<TableDef> tables = buildTables();
    return tables;
}

// Same once-only build as schemaTables, for the plain indexes.
const std::vector<IndexDef>& schemaIndexes()
{
    static const std::vector<IndexDef> indexes = buildIndexes();
    return indexes;
}

// Linear search by case-insensitive name; the first match wins. Work tables are included. Null
// when no table has the name.
const TableDef* findTable(const QString& name)
{
    for (const TableDef& t : schemaTables())
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Example: ("T_GOODS", "f_name") gives 255. F_EnterPrice gives 0 because it is money, not text. An
// unknown table or column also gives 0, so 0 cannot tell these cases apart.
int columnLength(const QString& table, const QString& column)
{
    const TableDef* t = findTable(table);
    if (!t)
        return 0;
    for (const ColumnDef& c : t->columns)
        if (column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return c.type == ColType::Text ? c.length : 0;
    return 0;
}

// A table is present in every version from its own onward.
bool tableInVersion(const TableDef& t, int version)
{
    return t.since <= version;
}

// Example: t_goods at a version below kNameInitialsVersion comes out without F_PyCode, and its
// F_ID becomes whatever identity column the dialect writes.
QString createTableSql(const TableDef& t, const Dialect& d, int version)
{
    QStringList cols;
    for (const ColumnDef& c : t.columns) {
        if (c.since > version)
            continue;
        if (c.type == ColType::Id)
            cols << d.identityColumn(QLatin1String(c.name));
        else
            cols << QLatin1String(c.name) + QLatin1Char(' ') + d.columnType(c.type, c.length);
    }
    // introducedStatements relies on a non-work table's statement starting with exactly "CREATE
    // TABLE " when it rewrites that prefix.
    const QString head = t.work ? d.createWorkTablePrefix() : QStringLiteral("CREATE TABLE ");
    return head + QLatin1String(t.name) + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Has no IF NOT EXISTS. introducedStatements asks hasColumn first, so a column that is already
// there is not added twice.
QString addColumnSql(const TableDef& t, const ColumnDef& c, const Dialect& d)
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
        .arg(QLatin1String(t.name), QLatin1String(c.name), d.columnType(c.type, c.length));
}

// Example: ux_goods_code gives "CREATE UNIQUE INDEX IF NOT EXISTS ux_goods_code ON t_goods
// (F_Code) WHERE F_Code <> ''".
QString createIndexSql(const IndexDef& i)
{
    // IF NOT EXISTS: a migration may meet an index a newer program or a hand already made.
    return QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)%5")
        .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), QLatin1String(i.name), QLatin1String(i.table),
             QLatin1String(i.columns), i.where ? QStringLiteral(" WHERE ") + QLatin1String(i.where) : QString());
}

namespace {

// The engine's objects of one kind of placement: those the tables need, or all the others.
QStringList engineStatements(const Dialect& d, bool beforeTables, int since, int until)
{
    // beforeTables true selects only Extension objects, and false selects every other kind, so
    // each object lands in exactly one of the two lists. The version window includes both ends.
    QStringList out;
    for (const EngineObject& o : d.engineObjects())
        if ((o.kind == EngineObject::Kind::Extension) == beforeTables && o.since >= since && o.since <= until)
            out << o.sql;
    return out;
}

} // namespace

// Extensions come first, since the tables' column types may come from them. Tables follow in list
// order, leaving out work tables and those newer than version.
QStringList schemaTableStatements(const Dialect& d, int version)
{
    QStringList ddl = engineStatements(d, true, 1, version);
    for (const TableDef& table : schemaTables())
        if (!table.work && tableInVersion(table, version))
            ddl << createTableSql(table, d, version);
    return ddl;
}

// Created only after every table exists. Engine objects that are not extensions go last, after all
// three kinds of index.
QStringList schemaIndexStatements(const Dialect& d, int version)
{
    QStringList ddl;
    for (const IndexDef& i : schemaIndexes())
        if (i.since <= version)
            ddl << createIndexSql(i);
    for (const PrefixIndexDef& i : prefixIndexes())
        if (i.since <= version)
            ddl << d.prefixIndexSql(i);
    for (const LetterIndexDef& i : letterIndexes())
        if (i.since <= version)
            ddl << d.letterIndexSql(i);
    ddl << engineStatements(d, false, 1, version);
    return ddl;
}

// The whole schema of one version, in an order that can be run from an empty database.
QStringList schemaStatements(const Dialect& d, int version)
{
    return schemaTableStatements(d, version) + schemaIndexStatements(d, version);
}

// Only what version itself brings: its extensions, its new tables, its new columns on older
// tables, its indexes, and its other engine objects. Tables newer than version are skipped. An
// empty hasColumn counts every column as missing. Example: at kSalesMonthsVersion this gives
// salesGoodsMonth and salesMonthDirty with IF NOT EXISTS, plus ix_salesGoodsMonth_month,
// ux_salesMonthDirty_month and whatever engine objects carry that version.
QStringList introducedStatements(const Dialect& d, int version,
                                 const std::function<bool(const QString& table, const QString& column)>& hasColumn)
{
    QStringList ddl = engineStatements(d, true, version, version);
    for (const TableDef& table : schemaTables()) {
        if (table.work)
            continue;
        // A table new in this version is created whole, with all its columns up to version, so the
        // column loop below is skipped for it.
        if (table.since == version) {
            // A table a newer program (or a database that claims an older version than it holds)
            // already made is kept, as its indexes are.
            ddl << createTableSql(table, d, version).replace(QStringLiteral("CREATE TABLE "),
                                                             QStringLiteral("CREATE TABLE IF NOT EXISTS "));
            continue;
        }
        // Only columns whose version equals this one are added; columns from earlier versions are
        // taken to be there already.
        if (table.since < version)
            for (const ColumnDef& c : table.columns)
                if (c.since == version &&
                    !(hasColumn && hasColumn(QLatin1String(table.name), QLatin1String(c.name))))
                    ddl << addColumnSql(table, c, d);
    }
    for (const IndexDef& i : schemaIndexes())
        if (i.since == version)
            ddl << createIndexSql(i);
    for (const PrefixIndexDef& i : prefixIndexes())
        if (i.since == version)
            ddl << d.prefixIndexSql(i);
    for (const LetterIndexDef& i : letterIndexes())
        if (i.since == version)
            ddl << d.letterIndexSql(i);
    ddl << engineStatements(d, false, version, version);
    return ddl;
}

// Lowercased names of every index up to version: plain, the engine's own Index objects, prefix and
// letter. Engine objects of other kinds are not included, and work tables carry no indexes in
// these lists.
QStringList schemaIndexNames(const Dialect& d, int version)
{
    QStringList names;
    for (const IndexDef& i : schemaIndexes())
        if (i.since <= version)
            names << QString::fromLatin1(i.name).toLower();
    for (const EngineObject& o : d.engineObjects())
        if (o.kind == EngineObject::Kind::Index && o.since <= version)
            names << o.name.toLower();
    for (const PrefixIndexDef& i : prefixIndexes())
        if (i.since <= version)
            names << QString::fromLatin1(i.name).toLower();
    for (const LetterIndexDef& i : letterIndexes())
        if (i.since <= version)
            names << QString::fromLatin1(i.name).toLower();
    return names;
}
