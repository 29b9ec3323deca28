#ifndef READCORE_PLATFORM_SERVER_CATEGORYENDPOINTS_H
#define READCORE_PLATFORM_SERVER_CATEGORYENDPOINTS_H

class LumivelServer;

// The category endpoints of the stand-in server: create, rename, delete and synchronise a user's shelf
// categories. Every path needs the "token" header; the categories belong to the token's user. "param" values
// arrive as JSON strings (numbers in decimal).
//
// A category record of a reply is {"categoryId", "parentId" (-1 at the top level), "categoryName", "createDate"
// (milliseconds since the epoch), "isDel" (bool)}.
//
// Paths, "param" and "data" of the reply:
//   /api/category/v1/add   categoryName, parentId -> the new record
//   /api/category/v1/edit  categoryName, categoryId -> the renamed record
//   /api/category/v1/del   data (the category id) -> true; the category counts as deleted from then on
//   /api/category/v1/sync  lastSyncDate, syncType -> array of the records changed after lastSyncDate (deleted ones
//                          too), oldest change first; the reply's top-level "timestamp" is the time of the newest
//                          change it holds (lastSyncDate when it holds none), the next sync's lastSyncDate
//
// Rules: a name is 1 to 100 characters and not blank, and no two live categories under one parent share it;
// categories nest at most three levels deep; the default category (named "defaultCategory", made at registration)
// cannot be renamed, deleted or given sub-categories, and its name cannot be given to another; a category with a
// live sub-category or a live book is not deleted.
//
// Codes besides the server's own (901, 902, 905): 903 a parameter is missing or malformed, 904 the server's
// database failed, 930 no such category of the user, 931 the name exists under that parent, 932 the category
// would be nested too deep, 933 the default category cannot be changed so, 934 the category is not empty.
//
// Table "category" (categoryId, userId, parentId, categoryName, createDate, isDel, updated), created with the
// account tables (ServerDatabase); "updated" is the user's change stamp of the last change
// (ServerDatabase::stampedTransaction), which the sync compares; a change's checks and its write run in one
// transaction.
void addCategoryEndpoints(LumivelServer& server);

#endif // READCORE_PLATFORM_SERVER_CATEGORYENDPOINTS_H
