#pragma once

#include <vector>

// The word lists the demo business is made of: the category tree with the kinds of goods sold in
// each leaf, and the pieces of company, person and place names. All texts are UTF-8.
namespace DemoNames {

// A kind of goods of one category: its noun, unit of measure, model texts (F_Spec), and the range of its
// reference sale price in yuan. Goods with a unit that is measured ("千克", "米") sell in halves.
struct GoodsKind
{
    const char* noun;
    const char* unit;
    std::vector<const char*> models;
    int minPrice;
    int maxPrice;
};

struct CategoryDef
{
    const char* name;
    std::vector<CategoryDef> children;
    std::vector<GoodsKind> kinds; // leaves only
};

const std::vector<CategoryDef>& categories();

// Brands put in front of goods nouns.
const std::vector<const char*>& brands();

// Person names: surnames and given-name pieces (a given name has one or two of them).
const std::vector<const char*>& surnames();
const std::vector<const char*>& givenMale();
const std::vector<const char*>& givenFemale();

// Client names: city, core word, trade and legal form. Cities come with their telephone area code
// and the first three digits of their postcodes.
struct City
{
    const char* name;
    const char* areaCode;
    const char* postcode;
};
const std::vector<City>& cities();
const std::vector<const char*>& companyCores();
const std::vector<const char*>& trades();
const std::vector<const char*>& companyForms();
const std::vector<const char*>& districts();
const std::vector<const char*>& streets();
const std::vector<const char*>& banks();

// Occasional memo texts of documents.
const std::vector<const char*>& orderMemos();
const std::vector<const char*>& salesMemos();
const std::vector<const char*>& returnMemos();

// Code-list entries used when a list the demo needs is empty (the starter lists normally exist).
const std::vector<const char*>& defaultList(const char* kind);

} // namespace DemoNames
