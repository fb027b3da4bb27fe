// Clients and employees: saving with their duplicate checks, list queries, photographs.

#include "Builders.h"
#include "Clients.h"
#include "DataDm.h"
#include "Employees.h"
#include "Photos.h"
#include "TestDb.h"

#include <QSqlQuery>
#include <QtTest>

namespace {
// Runs the query on the shared test connection and collects each row's F_Code in the order the
// query returns them. If the query fails, qFail marks the test failed and the loop never runs, so
// the caller still gets an empty list and its own comparison fails too.
QStringList codesOf(const Sql& sql)
{
    QSqlQuery q;
    if (!TestDb::db().query(sql, q))
        QTest::qFail(qPrintable(TestDb::db().lastError()), __FILE__, __LINE__);
    QStringList codes;
    while (q.next())
        codes << q.value(QStringLiteral("F_Code")).toString();
    return codes;
}

// Every optional text field carries leading or trailing blanks, so clientSaveAndLoad can tell the
// fields the store trims (code, name, phone, email) from those it keeps as typed (type, contact,
// memo). The opening receivable uses all four decimals.
ClientRecord client(const QString& code, const QString& name)
{
    ClientRecord c;
    c.code = code;
    c.name = name;
    c.type = QStringLiteral(" 批发商");
    c.linkMan = QStringLiteral(" 张三 ");
    c.phone = QStringLiteral(" 010-1 ");
    c.begPrice = Money::fromString(QStringLiteral("1234.5678"));
    c.mem = QStringLiteral(" 备注 ");
    c.email = QStringLiteral(" a@b.c ");
    return c;
}

// A picture with a gradient, so that a lossy round trip can be told from a broken one.
RawImage picture(int w, int h)
{
    RawImage img;
    img.width = w;
    img.height = h;
    // Three bytes per pixel with rows packed back to back. The qsizetype casts keep w * h * 3 and
    // the pixel offset from being computed in int.
    img.rgb.resize(qsizetype(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            char* p = img.rgb.data() + (qsizetype(y) * w + x) * 3;
            // Red rises from 0 to 255 across the width and green down the height. qMax(1, ...)
            // avoids a division by zero for a picture one pixel wide or tall. For example, with w
            // = 37, x = 36 gives 36 * 255 / 36 = 255 and x = 18 gives 127.
            p[0] = char(x * 255 / qMax(1, w - 1));
            p[1] = char(y * 255 / qMax(1, h - 1));
            p[2] = char(128);
        }
    return img;
}

// Returns the largest difference of any single byte, read as unsigned so that 250 against 5 counts
// as 245. b is indexed by a's size, so b must hold at least as many bytes as a.
int maxDifference(const RawImage& a, const RawImage& b)
{
    int d = 0;
    for (qsizetype i = 0; i < a.rgb.size(); ++i)
        d = qMax(d, qAbs(int(uchar(a.rgb.at(i))) - int(uchar(b.rgb.at(i)))));
    return d;
}
} // namespace

class TestClientsEmployees : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // initTestCase builds the database once for the class. init resets the data before every test
    // function and every data row, so each case starts from the same rows.
    void initTestCase() { TestDb::fresh(); }
    void init() { TestDb::resetData(); }

    void clientSaveAndLoad();
    void clientDuplicates_data();
    void clientDuplicates();
    void clientRenameLeavesDocuments();
    void clientOpeningReceivableIsExact();
    void clientFailedSaveIsReportedAndUndone();
    void clientListQuery_data();
    void clientListQuery();

    void photoCodecs();
    void employeePhotoRoundTrip_data();
    void employeePhotoRoundTrip();
    void employeeCodeNeverChanges();
    void editOfARecordDeletedMeanwhileIsRefused_data();
    void editOfARecordDeletedMeanwhileIsRefused();
    void employeeListQuery_data();
    void employeeListQuery();
};

void TestClientsEmployees::clientSaveAndLoad()
{
    Clients store(TestDb::db());
    // The code and name carry blanks around them and contain a quote and a backslash. They must
    // come back trimmed and otherwise literal.
    const ClientSaveResult r = store.save(client(QStringLiteral(" K1 "), QStringLiteral(" O'Neil\\Co ")), false);
    QVERIFY2(r.ok, qPrintable(store.lastError()));
    const ClientRecord back = store.load(r.id);
    QCOMPARE(back.code, QStringLiteral("K1"));
    QCOMPARE(back.name, QStringLiteral("O'Neil\\Co"));
    QCOMPARE(back.type, QStringLiteral(" 批发商")); // stored as typed
    QCOMPARE(back.linkMan, QStringLiteral(" 张三 "));
    QCOMPARE(back.mem, QStringLiteral(" 备注 "));
    QCOMPARE(back.phone, QStringLiteral("010-1")); // trimmed
    QCOMPARE(back.email, QStringLiteral("a@b.c"));
    QCOMPARE(back.begPrice, Money::fromString(QStringLiteral("1234.5678")));
    // A newly saved client comes back with useFlag unset.
    QVERIFY(!back.useFlag);
    // Saved again unchanged: its own code and name are no duplicates.
    const ClientSaveResult again = store.save(back, true);
    QVERIFY2(again.ok, qPrintable(again.message));
    // A single row shows that the second save, made with editing true, updated the client in place
    // rather than inserting a second one.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_client")).toInt(), 1);
}

void TestClientsEmployees::clientOpeningReceivableIsExact()
{
    // The largest money: fifteen significant digits, all kept by SQLite's REAL too.
    Clients store(TestDb::db());
    ClientRecord c = client(QStringLiteral("K1"), QStringLiteral("甲"));
    // 99999999999.9999 must equal Money::kMaxUnits. It is then checked three ways: through load,
    // through the raw column, and through an SQL equality with the bound Money, so no path rounds
    // it.
    c.begPrice = Money::fromString(QStringLiteral("99999999999.9999"));
    const ClientSaveResult r = store.save(c, false);
    QVERIFY2(r.ok, qPrintable(store.lastError()));
    QCOMPARE(store.load(r.id).begPrice, Money::fromUnits(Money::kMaxUnits));
    QCOMPARE(Money::fromVariant(TestDb::scalar(Sql("select F_BegPrice from t_client where F_ID = ?", {r.id}))),
             Money::fromUnits(Money::kMaxUnits));
    // Compared in SQL with a bound amount, it is the same value.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_client where F_BegPrice = ?", {c.begPrice})).toInt(), 1);
}

void TestClientsEmployees::clientFailedSaveIsReportedAndUndone()
{
    Clients store(TestDb::db());
    const ClientSaveResult first = store.save(client(QStringLiteral("K1"), QStringLiteral("甲")), false);
    QVERIFY(first.ok);
    // An unrelated failure earlier on the connection must not become the reason of a later one.
    QVERIFY(!TestDb::db().exec(Sql("select * from no_such_table")));
    QVERIFY(!TestDb::db().lastError().isEmpty());
    QVERIFY(TestDb::db().exec(Sql("select 1")));
    QVERIFY(TestDb::db().lastError().isEmpty());
    ClientRecord edited = store.load(first.id);
    edited.name = QStringLiteral("乙");
    {
        // While this object lives, writes to t_client fail with a message containing "refused by
        // test". Both an insert (K2) and an edit (the rename to 乙) are tried inside its scope.
        TestDb::RefusedWrites refuse(QStringLiteral("t_client"));
        for (bool editing : {false, true}) {
            const ClientSaveResult r = store.save(editing ? edited : client(QStringLiteral("K2"), QStringLiteral("丙")),
                                                  editing);
            QVERIFY(!r.ok);
            // failed marks a database failure, as against a refusal like a duplicate, where ok is
            // false and only the message is set.
            QVERIFY(r.failed);
            QVERIFY2(store.lastError().contains(QStringLiteral("refused by test")), qPrintable(store.lastError()));
            QVERIFY(!store.lastError().contains(QStringLiteral("no_such_table")));
        }
    }
    // After the scope closes, the table still holds only the first client under its first name, so
    // neither refused save left a row or a change behind.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_client")).toInt(), 1);
    QCOMPARE(TestDb::scalar(Sql("select F_Name from t_client")).toString(), QStringLiteral("甲"));
    // Nothing was left open: the next save is stored.
    QVERIFY(store.save(edited, true).ok);
    QCOMPARE(TestDb::scalar(Sql("select F_Name from t_client")).toString(), QStringLiteral("乙"));
}

// Each row attempts one save while K1 甲公司 and K2 乙公司 are stored. editSecond turns the attempt into
// an edit of K2 under K2's id. A code of one blank trims to empty, a name with blanks around it
// still collides, and an edit may not take another client's code or name.
void TestClientsEmployees::clientDuplicates_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("editSecond");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty-code") << " " << "新" << false << ClientText::EmptyCode;
    QTest::newRow("code-taken") << "K1" << "新" << false << ClientText::DuplicateCode;
    QTest::newRow("name-taken") << "K9" << "甲公司" << false << ClientText::DuplicateName;
    QTest::newRow("name-taken-with-blanks") << "K9" << " 甲公司 " << false << ClientText::DuplicateName;
    QTest::newRow("edit-to-taken-code") << "K1" << "乙公司" << true << ClientText::DuplicateCode;
    QTest::newRow("edit-to-taken-name") << "K2" << "甲公司" << true << ClientText::DuplicateName;
}

void TestClientsEmployees::clientDuplicates()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(bool, editSecond);
    QFETCH(QString, message);
    Clients store(TestDb::db());
    QVERIFY(store.save(client(QStringLiteral("K1"), QStringLiteral("甲公司")), false).ok);
    const ClientSaveResult second = store.save(client(QStringLiteral("K2"), QStringLiteral("乙公司")), false);
    QVERIFY(second.ok);
    ClientRecord rec = client(code, name);
    if (editSecond)
        rec.id = second.id;
    const ClientSaveResult r = store.save(rec, editSecond);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, message);
    // Every row expects focus on the code field, including the name duplicates.
    QVERIFY(r.focusCode);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_client")).toInt(), 2);
    // The refused edit rows must leave K2's stored name unchanged.
    QCOMPARE(TestDb::scalar(Sql("select F_Name from t_client where F_ID = ?", {second.id})).toString(), QStringLiteral("乙公司"));
}

void TestClientsEmployees::clientRenameLeavesDocuments()
{
    Clients store(TestDb::db());
    const ClientSaveResult r = store.save(client(QStringLiteral("K1"), QStringLiteral("甲公司")), false);
    // A sales-out document that names the client by name. After the rename, the document still
    // holds the old name, because saving a client does not rewrite depotM.F_Client.
    Build::DocHeader(DocKind::SalesOut, "XSD1").client(QStringLiteral("甲公司")).insert();
    ClientRecord rec = store.load(r.id);
    rec.name = QStringLiteral("甲集团");
    QVERIFY(store.save(rec, true).ok);
    QCOMPARE(TestDb::scalar(Sql("select F_Client from depotM where F_Code = 'XSD1'")).toString(), QStringLiteral("甲公司"));
}

void TestClientsEmployees::clientListQuery_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("inactive");
    QTest::addColumn<QStringList>("expected");
    // Fields: 0 type, 1 code, 2 name, 3 contact, 4 address, 5 postcode.
    QTest::newRow("active-and-null-flag") << -1 << "" << false << QStringList{"K1", "K2"};
    QTest::newRow("with-disabled") << -1 << "" << true << QStringList{"K1", "K2", "K3"};
    QTest::newRow("type-equal") << 0 << "批发商" << true << QStringList{"K1", "K3"};
    // The lower-case k2 still matches K2, so the code prefix is compared without case.
    QTest::newRow("code-prefix") << 1 << "k2" << false << QStringList{"K2"};
    QTest::newRow("name-contains") << 2 << "公司" << true << QStringList{"K1", "K3"};
    QTest::newRow("contact-contains") << 3 << "李" << false << QStringList{"K2"};
    // K3 is also in 北京市 and its postcode 100081 also begins with 1000. It is missing from these
    // two rows only because it is inactive.
    QTest::newRow("address-contains") << 4 << "北京" << false << QStringList{"K1"};
    QTest::newRow("postcode-prefix") << 5 << "1000" << false << QStringList{"K1"};
}

void TestClientsEmployees::clientListQuery()
{
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(bool, inactive);
    QFETCH(QStringList, expected);
    // The rows are written directly rather than through Clients, so that F_useFlag can be NULL.
    TestDb::exec(Sql("insert into t_client(F_Code, F_Name, F_Type, F_LinkMan, F_Address, F_Postcode, F_useFlag) values "
                     "('K1', '甲公司', '批发商', '张', '北京市', '100080', 0), "
                     "('K2', '乙商行', '零售商', '李', '上海市', '200000', NULL), "
                     "('K3', '丙公司', '批发商', '王', '北京市', '100081', 1)"));
    MasterListFilter f;
    f.field = field;
    f.value = value;
    f.includeInactive = inactive;
    QCOMPARE(codesOf(BuildMasterListQuery(ClientListDef(), f)), expected);
}

void TestClientsEmployees::photoCodecs()
{
    const RawImage img = picture(37, 21); // odd width: BMP rows are padded
    RawImage back;
    // BMP is lossless, so the bytes must match exactly.
    QVERIFY(DecodeBmp(EncodeBmp(img), &back));
    QCOMPARE(back.width, 37);
    QCOMPARE(back.height, 21);
    QCOMPARE(back.rgb, img.rgb);

    QByteArray jpeg;
    QVERIFY(EncodeJpeg(img, &jpeg));
    // The output must begin with the two leading bytes every JPEG file has.
    QVERIFY(jpeg.startsWith("\xFF\xD8"));
    QVERIFY(DecodeJpeg(jpeg, &back));
    QCOMPARE(back.width, 37);
    // JPEG is lossy, so up to 39 per byte is allowed. A decode that broke the gradient would
    // differ by far more.
    QVERIFY2(maxDifference(img, back) < 40, "JPEG round trip lost the picture");

    QString why;
    // Bytes that are no JPEG are refused with a reason, and a BMP cut to its first 100 bytes is
    // refused too.
    QVERIFY(!DecodeJpeg(QByteArray("not a jpeg"), &back, &why));
    QVERIFY(!why.isEmpty());
    QVERIFY(!DecodeBmp(EncodeBmp(img).left(100), &back));
    // A header claiming an enormous picture is refused before anything is allocated.
    QByteArray huge = EncodeBmp(img);
    // One past kMaxPictureSide is written little-endian into the header, so the claimed size
    // passes the limit while the pixel data stays small.
    qToLittleEndian<qint32>(kMaxPictureSide + 1, huge.data() + 18);
    QVERIFY(!DecodeBmp(huge, &back));
}

void TestClientsEmployees::employeePhotoRoundTrip_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("hasPicture");
    QTest::addColumn<QString>("storedPath");
    QTest::addColumn<QByteArray>("magic");
    QTest::addColumn<QString>("reopenedPath");
    // Only the file name is stored, whatever the directories and separators. A GIF keeps its name
    // in F_imagePath but stores no image and reopens with an empty path. With no picture, the path
    // and image stay empty.
    QTest::newRow("jpeg") << "/home/u/照片/张三.JPG" << true << "张三.JPG" << QByteArray("\xFF\xD8") << "张三.JPG";
    QTest::newRow("jpeg-long-suffix") << "/tmp/a.jpeg" << true << "a.jpeg" << QByteArray("\xFF\xD8") << "a.jpeg";
    QTest::newRow("bmp") << "C:/photos/b.bmp" << true << "b.bmp" << QByteArray("BM") << "b.bmp";
    QTest::newRow("gif-stores-no-image") << "/tmp/c.gif" << true << "c.gif" << QByteArray() << "";
    QTest::newRow("no-picture") << "" << false << "" << QByteArray() << "";
}

void TestClientsEmployees::employeePhotoRoundTrip()
{
    QFETCH(QString, path);
    QFETCH(bool, hasPicture);
    QFETCH(QString, storedPath);
    QFETCH(QByteArray, magic);
    QFETCH(QString, reopenedPath);
    Employees store(TestDb::db());
    EmployeeRecord e;
    e.code = QStringLiteral("E1");
    e.name = QStringLiteral("张三");
    e.imagePath = path;
    if (hasPicture)
        e.image = picture(102, 100);
    const EmployeeSaveResult r = store.save(e, false);
    QVERIFY2(r.ok, qPrintable(store.lastError()));
    QCOMPARE(TestDb::scalar(Sql("select F_imagePath from t_employee where F_ID = ?", {r.id})).toString(), storedPath);
    const QVariant blob = TestDb::scalar(Sql("select F_EmpImage from t_employee where F_ID = ?", {r.id}));
    if (magic.isEmpty()) {
        // Without a stored image, the blob column must be SQL NULL, not an empty byte array.
        QVERIFY(blob.isNull());
    } else {
        QVERIFY(blob.toByteArray().startsWith(magic));
    }
    const EmployeeRecord back = store.load(r.id);
    QCOMPARE(back.imagePath, reopenedPath);
    // The loaded record has an image exactly when a JPEG or BMP was stored.
    QCOMPARE(back.image.isNull(), magic.isEmpty());
    if (!back.image.isNull()) {
        QCOMPARE(back.image.width, 102);
        QCOMPARE(back.image.height, 100);
        QVERIFY(maxDifference(back.image, e.image) < 40);
    }
    // Saving the reopened record keeps what it had.
    QVERIFY(store.save(back, true).ok);
    // Saving the loaded record again must neither drop a stored image nor invent one for the GIF
    // or empty rows.
    QCOMPARE(store.load(r.id).image.isNull(), magic.isEmpty());
}

void TestClientsEmployees::employeeCodeNeverChanges()
{
    Employees store(TestDb::db());
    EmployeeRecord e;
    // Code and name are trimmed on save and r.code reports the trimmed code. The memo is kept with
    // its blanks.
    e.code = QStringLiteral(" E7 ");
    e.name = QStringLiteral(" O'Neil\\李 ");
    e.mem = QStringLiteral(" 原样 ");
    const EmployeeSaveResult r = store.save(e, false);
    QVERIFY(r.ok);
    QCOMPARE(r.code, QStringLiteral("E7"));
    EmployeeRecord edit = store.load(r.id);
    QCOMPARE(edit.name, QStringLiteral("O'Neil\\李"));
    QCOMPARE(edit.mem, QStringLiteral(" 原样 "));
    // The edit changes both the code and the flag and succeeds, but afterwards F_Code is still E7
    // while F_Flag is 1: an edit writes the other fields and never the code.
    edit.code = QStringLiteral("E8");
    edit.flag = true;
    QVERIFY(store.save(edit, true).ok);
    QCOMPARE(TestDb::scalar(Sql("select F_Code from t_employee where F_ID = ?", {r.id})).toString(), QStringLiteral("E7"));
    QCOMPARE(TestDb::scalar(Sql("select F_Flag from t_employee where F_ID = ?", {r.id})).toInt(), 1);

    EmployeeRecord dup;
    // e7 collides with the stored E7, so the employee code check ignores case. A record with no
    // code at all gets EmptyCode.
    dup.code = QStringLiteral("e7");
    const EmployeeSaveResult d = store.save(dup, false);
    QVERIFY(!d.ok);
    QCOMPARE(d.message, EmployeeText::DuplicateCode);
    EmployeeRecord empty;
    QCOMPARE(store.save(empty, false).message, EmployeeText::EmptyCode);
}

void TestClientsEmployees::editOfARecordDeletedMeanwhileIsRefused_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("client") << "t_client";
    QTest::newRow("employee") << "t_employee";
}

void TestClientsEmployees::editOfARecordDeletedMeanwhileIsRefused()
{
    QFETCH(QString, table);
    // Loaded into the editor, then deleted by another workstation before it is saved here.
    RecordSaveResult r;
    if (table == QLatin1String("t_client")) {
        Clients store(TestDb::db());
        // The record is loaded by the id its own insert returned. Then every row of the table is
        // deleted directly, as another workstation would, before the edit is saved.
        ClientRecord rec = store.load(store.save(client(QStringLiteral("K1"), QStringLiteral("甲公司")), false).id);
        TestDb::exec(Sql("delete from t_client"));
        rec.name = QStringLiteral("乙公司");
        r = store.save(rec, true);
    } else {
        Employees store(TestDb::db());
        EmployeeRecord e;
        e.code = QStringLiteral("E1");
        e.name = QStringLiteral("张三");
        EmployeeRecord rec = store.load(store.save(e, false).id);
        TestDb::exec(Sql("delete from t_employee"));
        rec.name = QStringLiteral("李四");
        r = store.save(rec, true);
    }
    QVERIFY(!r.ok);
    QVERIFY(r.failed);
    // The edit fails as a database failure with RecordGone. A count of zero shows it did not
    // insert the record again.
    QCOMPARE(r.message, RecordGone);
    QCOMPARE(TestDb::scalar(Sql(QStringLiteral("select count(*) from ") + table)).toInt(), 0);
}

void TestClientsEmployees::employeeListQuery_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("inactive");
    QTest::addColumn<QStringList>("expected");
    // Fields: 0 code, 1 name, 2 sex, 3 job type, 4 department.
    QTest::newRow("active-and-null-flag") << -1 << "" << false << QStringList{"E1", "E2"};
    QTest::newRow("left-included") << -1 << "" << true << QStringList{"E1", "E2", "E3"};
    QTest::newRow("sex") << 2 << "女" << true << QStringList{"E2", "E3"};
    QTest::newRow("job-type") << 3 << "司机" << true << QStringList{"E3"};
    QTest::newRow("department") << 4 << "门市部" << false << QStringList{"E1"};
    QTest::newRow("name-contains") << 1 << "小" << true << QStringList{"E2", "E3"};
}

void TestClientsEmployees::employeeListQuery()
{
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(bool, inactive);
    QFETCH(QStringList, expected);
    // E1 and E2 get an empty F_type, so only E3 matches 司机.
    TestDb::exec(Sql("insert into t_employee(F_Code, F_Name, F_Sex, F_dept, F_type, F_Flag) values "
                     "('E1', '张三', '男', '门市部', '', 0), ('E2', '小红', '女', '销售一部', '', NULL), "
                     "('E3', '小兰', '女', '门市部', '司机', 1)"));
    MasterListFilter f;
    f.field = field;
    f.value = value;
    f.includeInactive = inactive;
    QCOMPARE(codesOf(BuildMasterListQuery(EmployeeListDef(), f)), expected);
    // The department choices are the departments employees have.
    if (field == 4)
        QCOMPARE(dmData->FillCombo(EmployeeListDef().searchFields.at(4).itemsQuery).size(), 2);
}

TARVO_DB_TEST_MAIN(TestClientsEmployees)
#include "tst_clientsemployees.moc"
