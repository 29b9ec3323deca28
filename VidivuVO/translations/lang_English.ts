<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
    <context>
        <name>MainWindow</name>
        <message>
            <source>MainWindow</source>
            <translation>Lumivel</translation>
        </message>
    </context>
    <context>
        <name>CategoryUserUIService</name>
        <message>
            <source>defaultCategory</source>
            <translation>Default category</translation>
        </message>
        <message>
            <source>RecentReading</source>
            <translation>Recent reading</translation>
        </message>
        <message>
            <source>DefaultCategory</source>
            <translation>Default category</translation>
        </message>
        <message>
            <source>add</source>
            <translation>Add</translation>
        </message>
        <message>
            <source>modify</source>
            <translation>Modify</translation>
        </message>
        <message>
            <source>delete</source>
            <translation>Delete</translation>
        </message>
    </context>
    <context>
        <name>UserTypeFaceService</name>
        <message>
            <source>unDownload</source>
            <translation>(not downloaded)</translation>
        </message>
    </context>
    <context>
        <name>BookDownLoadService</name>
        <message>
            <source>Unknown error</source>
            <translation>Unknown error</translation>
        </message>
    </context>
    <context>
        <name>FileShelfUIService</name>
        <message>
            <source>Search</source>
            <translation>Search</translation>
        </message>
        <message>
            <source>BatchDeletion</source>
            <translation>BatchDeletion</translation>
        </message>
        <message>
            <source>Finish</source>
            <translation>Finish</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Cancel</translation>
        </message>
        <message>
            <source>We didn't find the result you wanted</source>
            <translation>We didn't find the result you wanted</translation>
        </message>
        <message>
            <source>Found</source>
            <translation>Found</translation>
        </message>
        <message>
            <source>item</source>
            <translation>item</translation>
        </message>
        <message>
            <source>file not exist</source>
            <translation>File not exist !!</translation>
        </message>
        <message>
            <source>File not found!!!</source>
            <translation>File not found!!!</translation>
        </message>
        <message>
            <source>Book not upload .</source>
            <translation>Book not upload .</translation>
        </message>
        <message>
            <source>Main Mind</source>
            <translation>Main Mind</translation>
        </message>
        <message>
            <source>Add File</source>
            <translation>AddFile</translation>
        </message>
        <message>
            <source>addBook, mu</source>
            <translation>addBook, mu</translation>
        </message>
        <message>
            <source>Reminder</source>
            <translation>Reminder</translation>
        </message>
        <message>
            <source>No more books can be added until you register / log in</source>
            <translation>No more books can be added until you register / log in</translation>
        </message>
        <message>
            <source>The books are being moved to the new storage folder; please add or download books when it has finished.</source>
            <translation>The books are being moved to the new storage folder; please add or download books when it has finished.</translation>
        </message>
        <message>
            <source>please, choose category</source>
            <translation>please, choose category</translation>
        </message>
        <message>
            <source>Sign up / Login to add more books.</source>
            <translation>Sign up / Login to add more books.</translation>
        </message>
        <message>
            <source>This file is a program or a launcher; the shelf does not start it.</source>
            <translation>This file is a program or a launcher; the shelf does not start it.</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>CopyFile</translation>
        </message>
        <message>
            <source>Drag e-book to category</source>
            <translation>Drag e-book to category!!</translation>
        </message>
        <message>
            <source>Message</source>
            <translation>Message</translation>
        </message>
        <message>
            <source>Only after registration / login can books be uploaded to the cloud to achieve multi terminal synchronization .</source>
            <translation>Only after registration / login can books be uploaded to the cloud to achieve multi terminal synchronization .</translation>
        </message>
        <message>
            <source>There is not enough storage space, please upgrade members or invite friends to sign up for space .</source>
            <translation>There is not enough storage space, please upgrade members or invite friends to sign up for space .</translation>
        </message>
        <message>
            <source>Add books and files</source>
            <translation>Add books and files</translation>
        </message>
        <message>
            <source>Books and files</source>
            <translation>Books and files</translation>
        </message>
    </context>
    <context>
        <name>LumivelMainUIService</name>
        <message>
            <source>Exit</source>
            <translation>Exit</translation>
        </message>
        <message>
            <source>Hint</source>
            <translation>Hint</translation>
        </message>
        <message>
            <source>synCategoryFinish</source>
            <translation>synCategoryFinish</translation>
        </message>
        <message>
            <source>synEBookFinish</source>
            <translation>synEBookFinish</translation>
        </message>
        <message>
            <source>synRecentReadingFinish</source>
            <translation>synRecentReadingFinish</translation>
        </message>
        <message>
            <source>synReadPositionFinish</source>
            <translation>synReadPositionFinish</translation>
        </message>
    </context>
    <context>
        <name>ButtonLoadCheckCodeService</name>
        <message>
            <source>loadInvitCode</source>
            <translation>LoadCheckCode</translation>
        </message>
    </context>
    <context>
        <name>AppCommonUIService</name>
        <message>
            <source>CloseMessage</source>
            <translation>Close</translation>
        </message>
    </context>
    <context>
        <name>MindNodeService</name>
        <message>
            <source>NewMind</source>
            <translation>NewMind</translation>
        </message>
    </context>
    <context>
        <name>MindScence</name>
        <message>
            <source>Add SubNode</source>
            <translation>Add sub node</translation>
        </message>
        <message>
            <source>Remove Current Node</source>
            <translation>Remove current node</translation>
        </message>
    </context>
    <context>
        <name>CatalogUIService</name>
        <message>
            <source>Table of contents</source>
            <translation>Table of contents</translation>
        </message>
        <message>
            <source>ExpandAllSubCatalog</source>
            <translation>ExpandAllSubCatalog</translation>
        </message>
        <message>
            <source>CollapseAllSubCatalog</source>
            <translation>CollapseAllSubCatalog</translation>
        </message>
        <message>
            <source>ShowCatalogMind</source>
            <translation>ShowCatalogMind</translation>
        </message>
        <message>
            <source>Start</source>
            <translation>Start</translation>
        </message>
    </context>
    <context>
        <name>PDFService</name>
        <message>
            <source>"%1" cannot be opened: the PDF library could not start.</source>
            <translation>"%1" cannot be opened: the PDF library could not start.</translation>
        </message>
        <message>
            <source>"%1" cannot be opened: it is not a PDF file, or it is damaged beyond repair.</source>
            <translation>"%1" cannot be opened: it is not a PDF file, or it is damaged beyond repair.</translation>
        </message>
        <message>
            <source>"%1" cannot be opened: it is protected by a password.</source>
            <translation>"%1" cannot be opened: it is protected by a password.</translation>
        </message>
        <message>
            <source>"%1" cannot be opened: none of its pages can be read.</source>
            <translation>"%1" cannot be opened: none of its pages can be read.</translation>
        </message>
        <message>
            <source>Some pages of "%1" could not be drawn, because the file is damaged: %2. The other pages can be read.</source>
            <translation>Some pages of "%1" could not be drawn, because the file is damaged: %2. The other pages can be read.</translation>
        </message>
    </context>
    <context>
        <name>UserMainUIService</name>
        <message>
            <source>input mobile number</source>
            <translation>Mobile number</translation>
        </message>
        <message>
            <source>input check code</source>
            <translation>Verification code</translation>
        </message>
        <message>
            <source>input password</source>
            <translation>Password</translation>
        </message>
        <message>
            <source>input nickname</source>
            <translation>Nick name</translation>
        </message>
        <message>
            <source>input rePassword</source>
            <translation>Repeat the password</translation>
        </message>
        <message>
            <source>loadCheckCode</source>
            <translation>Get code</translation>
        </message>
        <message>
            <source>loadCheck</source>
            <translation>Get code</translation>
        </message>
        <message>
            <source>forget password</source>
            <translation>Forgot password?</translation>
        </message>
        <message>
            <source>login</source>
            <translation>Log in</translation>
        </message>
        <message>
            <source>cancel</source>
            <translation>Cancel</translation>
        </message>
        <message>
            <source>register</source>
            <translation>Register</translation>
        </message>
        <message>
            <source>codeLogin</source>
            <translation>Log in with a code</translation>
        </message>
        <message>
            <source>passwordLogin</source>
            <translation>Log in with a password</translation>
        </message>
        <message>
            <source>OtherLogin</source>
            <translation>Other ways</translation>
        </message>
        <message>
            <source>runRegister</source>
            <translation>Register</translation>
        </message>
        <message>
            <source>runModify</source>
            <translation>Save</translation>
        </message>
        <message>
            <source>exitUser</source>
            <translation>Have an account?</translation>
        </message>
        <message>
            <source>please,login</source>
            <translation>Log in</translation>
        </message>
        <message>
            <source>username is empty !</source>
            <translation>Mobile number is empty !</translation>
        </message>
        <message>
            <source>checkCode is empty !</source>
            <translation>Verification code is empty !</translation>
        </message>
        <message>
            <source>password is empty !</source>
            <translation>Password is empty !</translation>
        </message>
        <message>
            <source>rePassword is empty !</source>
            <translation>Repeat the password, please !</translation>
        </message>
        <message>
            <source>The two passwords differ !</source>
            <translation>The two passwords differ !</translation>
        </message>
        <message>
            <source>Nick is empty !</source>
            <translation>Nick name is empty !</translation>
        </message>
        <message>
            <source>Mobile number is empty !</source>
            <translation>Mobile number is empty !</translation>
        </message>
        <message>
            <source>Verification Code is empty !</source>
            <translation>Verification code is empty !</translation>
        </message>
        <message>
            <source>FeedBack content</source>
            <translation>Feedback</translation>
        </message>
        <message>
            <source>Contact</source>
            <translation>Contact</translation>
        </message>
        <message>
            <source>Please input your feedback, more than 6 words are required</source>
            <translation>Your feedback, at least 6 characters</translation>
        </message>
        <message>
            <source>Please input your contact information: QQ/Email/MobileNumber</source>
            <translation>Your contact: QQ, e-mail or mobile number</translation>
        </message>
        <message>
            <source>submit</source>
            <translation>Submit</translation>
        </message>
        <message>
            <source>Feedback content cannot be empty</source>
            <translation>Feedback content cannot be empty</translation>
        </message>
        <message>
            <source>Contact information cannot be empty</source>
            <translation>Contact information cannot be empty</translation>
        </message>
        <message>
            <source>Content cannot be less than 6 characters</source>
            <translation>Content cannot be less than 6 characters</translation>
        </message>
        <message>
            <source>We have received your feedback, thank you!!</source>
            <translation>We have received your feedback, thank you!!</translation>
        </message>
        <message>
            <source>Your feedback submission failed because:</source>
            <translation>Your feedback submission failed because: </translation>
        </message>
    </context>
    <context>
        <name>MobileAreaNumberService</name>
        <message>
            <source>SelectAreaCode</source>
            <translation>Select area code</translation>
        </message>
    </context>
    <context>
        <name>FileShelfFilesListView</name>
        <message>
            <source>batch</source>
            <translation>BatchEdit</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>CopyFile</translation>
        </message>
        <message>
            <source>Rename</source>
            <translation>Rename</translation>
        </message>
        <message>
            <source>Modify Category</source>
            <translation>Modify Category</translation>
        </message>
        <message>
            <source>Delete Local File</source>
            <translation>Delete Local File</translation>
        </message>
        <message>
            <source>Multi Platform Deletion</source>
            <translation>Multi Platform Deletion</translation>
        </message>
        <message>
            <source>uploadCover</source>
            <translation>uploadCover</translation>
        </message>
    </context>
    <context>
        <name>FileUIService</name>
        <message>
            <source>以下电子书无法识别   :   </source>
            <translation>The following e-books could not be added : </translation>
        </message>
        <message>
            <source>defaultCategory</source>
            <translation>Default category</translation>
        </message>
        <message>
            <source>category exists  </source>
            <translation>holds it already</translation>
        </message>
        <message>
            <source>Guests can add EPUB and TXT books only; log in to add   :   </source>
            <translation>Guests can add EPUB and TXT books only; log in to add   :   </translation>
        </message>
    </context>
    <context>
        <name>InfoUIService</name>
        <message>
            <source>Books are being downloaded; please move the storage folder when the downloads have finished.</source>
            <translation>Books are being downloaded; please move the storage folder when the downloads have finished.</translation>
        </message>
        <message>
            <source>ScrollbarIsShow</source>
            <translation>Show scrollbar</translation>
        </message>
        <message>
            <source>CurrentStorageLocation</source>
            <translation>Current storage</translation>
        </message>
        <message>
            <source>Change storage location</source>
            <translation>Move storage to</translation>
        </message>
        <message>
            <source>ClearCache</source>
            <translation>Cache</translation>
        </message>
        <message>
            <source>DefaultFont</source>
            <translation>(default)</translation>
        </message>
        <message>
            <source>ClearFinish</source>
            <translation>Clear finish !!</translation>
        </message>
        <message>
            <source>ReaderInfo</source>
            <translation>Reader information</translation>
        </message>
        <message>
            <source>free unlimit</source>
            <translation>Free, no time limit</translation>
        </message>
        <message>
            <source>reportSuccess</source>
            <translation>SignSuccess</translation>
        </message>
        <message>
            <source>you get</source>
            <translation>you get </translation>
        </message>
        <message>
            <source>clound space</source>
            <translation> cloud space</translation>
        </message>
        <message>
            <source>reportFinish</source>
            <translation>Sign finish !!</translation>
        </message>
        <message>
            <source>Invite 3 friends to register for 150m cloud space 
 6 friends to register for standard membership rights</source>
            <translation>Invite 3 friends to register: 150M of cloud space
Invite 6 friends to register: standard membership</translation>
        </message>
        <message>
            <source>The picture has been copied and sent to friends for reading </source>
            <translation>The poster has been copied: send it to your friends</translation>
        </message>
        <message>
            <source>Reading with lumivel, invite you to join</source>
            <translation>Join me on Lumivel</translation>
        </message>
        <message>
            <source>Scan QR code to register and give you free </source>
            <translation>Scan for </translation>
        </message>
        <message>
            <source> Cloud space</source>
            <translation> free</translation>
        </message>
        <message>
            <source>Free</source>
            <translation>Free</translation>
        </message>
        <message>
            <source>Standard</source>
            <translation>Standard</translation>
        </message>
        <message>
            <source>Gold</source>
            <translation>Gold</translation>
        </message>
        <message>
            <source>Diamond</source>
            <translation>Diamond</translation>
        </message>
        <message>
            <source>%1/%2G</source>
            <translation>%1/%2G</translation>
        </message>
        <message>
            <source>%1/%2M</source>
            <translation>%1/%2M</translation>
        </message>
        <message>
            <source>SETTING</source>
            <translation>Settings</translation>
        </message>
        <message>
            <source>HELP</source>
            <translation>Help</translation>
        </message>
        <message>
            <source>Font settings</source>
            <translation>Font</translation>
        </message>
        <message>
            <source>Scrollbar width</source>
            <translation>Scrollbar width</translation>
        </message>
        <message>
            <source>Choose Path</source>
            <translation>Choose folder</translation>
        </message>
        <message>
            <source>Run</source>
            <translation>Move</translation>
        </message>
        <message>
            <source>Clear</source>
            <translation>Clear</translation>
        </message>
    </context>
    <context>
        <name>StressBatchSaveService</name>
        <message>
            <source>None data.</source>
            <translation>None data</translation>
        </message>
    </context>
    <context>
        <name>NaviListenBookControlWidgetService</name>
        <message>
            <source>PlayCurrentPage</source>
            <translation>This page</translation>
        </message>
        <message>
            <source>fromPlayCurrentPage</source>
            <translation>Play from the start of this page</translation>
        </message>
        <message>
            <source>Reading aloud is not available: the speech engine could not start (no speech service or no sound output device).</source>
            <translation>Reading aloud is not available: the speech engine could not start (no speech service or no sound output device).</translation>
        </message>
    </context>
    <context>
        <name>MindView</name>
        <message>
            <source>Save</source>
            <translation>Save</translation>
        </message>
        <message>
            <source>Color</source>
            <translation>Color</translation>
        </message>
        <message>
            <source>Face</source>
            <translation>Face</translation>
        </message>
        <message>
            <source>Magnify</source>
            <translation>Magnify</translation>
        </message>
        <message>
            <source>Shrink</source>
            <translation>Shrink</translation>
        </message>
        <message>
            <source>Center</source>
            <translation>Center</translation>
        </message>
        <message>
            <source>Save Mind Content</source>
            <translation>Save mind content</translation>
        </message>
        <message>
            <source>Modify Color</source>
            <translation>Modify brunch color</translation>
        </message>
        <message>
            <source>Modify TypeFace</source>
            <translation>Modify typeface</translation>
        </message>
        <message>
            <source>magnify</source>
            <translation>Magnify view</translation>
        </message>
        <message>
            <source>shrink</source>
            <translation>Shrink View</translation>
        </message>
        <message>
            <source>Go Back Center</source>
            <translation>Main node switch view center</translation>
        </message>
        <message>
            <source>The mind map was not saved: %1</source>
            <translation>The mind map was not saved: %1</translation>
        </message>
        <message>
            <source>Hint</source>
            <translation>Hint</translation>
        </message>
        <message>
            <source>The mind map could not be saved (%1). Close it and lose the changes?</source>
            <translation>The mind map could not be saved (%1). Close it and lose the changes?</translation>
        </message>
    </context>
    <context>
        <name>MindNodeFileBridge</name>
        <message>
            <source>Main Mind</source>
            <translation>Main Mind</translation>
        </message>
        <message>
            <source>Register/Login</source>
            <translation>Register/Login</translation>
        </message>
        <message>
            <source>The mind map file %1 cannot be opened: it is damaged or unreadable. It is kept as it is and nothing is saved over it.</source>
            <translation>The mind map file %1 cannot be opened: it is damaged or unreadable. It is kept as it is and nothing is saved over it.</translation>
        </message>
        <message>
            <source>A new mind map cannot be added to the library yet.</source>
            <translation>A new mind map cannot be added to the library yet.</translation>
        </message>
        <message>
            <source>The mind map file %1 is too large to open: a map may hold at most %2 nodes and %3 MB of text. It is kept as it is and nothing is saved over it.</source>
            <translation>The mind map file %1 is too large to open: a map may hold at most %2 nodes and %3 MB of text. It is kept as it is and nothing is saved over it.</translation>
        </message>
    </context>
    <context>
        <name>LeftUIService</name>
        <message>
            <source>Login</source>
            <translation>Login</translation>
        </message>
        <message>
            <source>Register</source>
            <translation>Register</translation>
        </message>
        <message>
            <source>Sync</source>
            <translation>Sync</translation>
        </message>
        <message>
            <source>Share</source>
            <translation>Share</translation>
        </message>
        <message>
            <source>New</source>
            <translation>New</translation>
        </message>
        <message>
            <source>Day</source>
            <translation>Day</translation>
        </message>
        <message>
            <source>Night</source>
            <translation>Night</translation>
        </message>
        <message>
            <source>Setting</source>
            <translation>Setting</translation>
        </message>
        <message>
            <source>FeedBack</source>
            <translation>FeedBack</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Help</translation>
        </message>
        <message>
            <source>Free</source>
            <translation>Free</translation>
        </message>
        <message>
            <source>Standard</source>
            <translation>Standard</translation>
        </message>
        <message>
            <source>Gold</source>
            <translation>Gold</translation>
        </message>
        <message>
            <source>Diamond</source>
            <translation>Diamond</translation>
        </message>
        <message>
            <source>English</source>
            <translation>English</translation>
        </message>
        <message>
            <source>Login first, please</source>
            <translation>Login first, please</translation>
        </message>
        <message>
            <source>Less than 15 seconds for two synchronizations</source>
            <translation>Less than 15 seconds for two synchronizations</translation>
        </message>
        <message>
            <source>Add File</source>
            <translation>Add File</translation>
        </message>
        <message>
            <source>New Mind</source>
            <translation>New Mind</translation>
        </message>
        <message>
            <source>New Category</source>
            <translation>New Category</translation>
        </message>
        <message>
            <source>Web Book</source>
            <translation>Web Book</translation>
        </message>
        <message>
            <source>Left blank area click right key</source>
            <translation>Left blank area click right key</translation>
        </message>
        <message>
            <source>SimpleChinese</source>
            <translation>简体中文</translation>
        </message>
        <message>
            <source>TraditionalChinese</source>
            <translation>TraditionalChinese</translation>
        </message>
        <message>
            <source>Japanese</source>
            <translation>Japanese</translation>
        </message>
    </context>
    <context>
        <name>WordSettingUIService</name>
        <message>
            <source>Word</source>
            <translation>Word</translation>
        </message>
        <message>
            <source>Add font</source>
            <translation>Add Font</translation>
        </message>
        <message>
            <source>Page margin</source>
            <translation>Page margins</translation>
        </message>
        <message>
            <source>PSLeft</source>
            <translation>Left</translation>
        </message>
        <message>
            <source>PSRight</source>
            <translation>Right</translation>
        </message>
        <message>
            <source>PSUp</source>
            <translation>Top</translation>
        </message>
        <message>
            <source>PSDown</source>
            <translation>Bottom</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>Double column</source>
            <translation>Double column</translation>
        </message>
        <message>
            <source>Single</source>
            <translation>Single</translation>
        </message>
        <message>
            <source>Double</source>
            <translation>Double</translation>
        </message>
        <message>
            <source>Line space</source>
            <translation>Line space</translation>
        </message>
        <message>
            <source>Switch theme</source>
            <translation>Switch theme</translation>
        </message>
        <message>
            <source>Word Menu</source>
            <translation>Word Menu</translation>
        </message>
        <message>
            <source>Follow</source>
            <translation>Follow</translation>
        </message>
        <message>
            <source>Right</source>
            <translation>Right</translation>
        </message>
        <message>
            <source>customBackground</source>
            <translation>Custom background</translation>
        </message>
        <message>
            <source>DefaultFamily</source>
            <translation>(default)</translation>
        </message>
        <message>
            <source>WenQuanYi Micro Hei</source>
            <translation>WenQuanYi Micro Hei</translation>
        </message>
        <message>
            <source>Please, Typeface file add to bookshelf !!</source>
            <translation>Please, Typeface file add to bookshelf !!</translation>
        </message>
    </context>
    <context>
        <name>ReadPositionInconformityService</name>
        <message>
            <source>readPosition inconformity</source>
            <translation>Two reading positions</translation>
        </message>
        <message>
            <source>local and cloud readPosition inconformity !!</source>
            <translation>This computer and your account remember different places in this book. Where do you want to continue?</translation>
        </message>
        <message>
            <source>LocalReaderPosition</source>
            <translation>This computer</translation>
        </message>
        <message>
            <source>CloudReaderPosition</source>
            <translation>Your account</translation>
        </message>
    </context>
    <context>
        <name>SearchTextUIService</name>
        <message>
            <source>Search</source>
            <translation>Search</translation>
        </message>
        <message>
            <source>Seach Finish</source>
            <translation>Seach Finish</translation>
        </message>
        <message>
            <source>found</source>
            <translation>found</translation>
        </message>
        <message>
            <source>item</source>
            <translation>item</translation>
        </message>
        <message>
            <source>Seach finish.</source>
            <translation>Seach Finish</translation>
        </message>
        <message>
            <source>Reminder</source>
            <translation>Reminder</translation>
        </message>
        <message>
            <source>Is back before searching position</source>
            <translation>Is back before searching position</translation>
        </message>
    </context>
    <context>
        <name>ImagePreviewUIService</name>
        <message>
            <source>Error</source>
            <translation>Error</translation>
        </message>
        <message>
            <source>Open a image, please!</source>
            <translation>Open a image, please!</translation>
        </message>
    </context>
    <context>
        <name>ImageSelectMenuUIService</name>
        <message>
            <source>ImageNote</source>
            <translation>Note</translation>
        </message>
        <message>
            <source>CopyImage</source>
            <translation>Copy picture</translation>
        </message>
        <message>
            <source>deleteNote</source>
            <translation>Delete note</translation>
        </message>
    </context>
    <context>
        <name>ReaderWindow</name>
        <message>
            <source>Recent Reading</source>
            <translation>Recent reading</translation>
        </message>
        <message>
            <source>Go Back BookShelf</source>
            <translation>Back to the bookshelf</translation>
        </message>
        <message>
            <source>Show Hide Left Panel</source>
            <translation>Show or hide the left panel</translation>
        </message>
        <message>
            <source>Setting Panel</source>
            <translation>Settings</translation>
        </message>
        <message>
            <source>Simple Traditional Convert</source>
            <translation>Simplified/Traditional Chinese</translation>
        </message>
        <message>
            <source>Listen Panel</source>
            <translation>Read aloud</translation>
        </message>
        <message>
            <source>Seach</source>
            <translation>Search</translation>
        </message>
        <message>
            <source>Show Note List</source>
            <translation>Notes</translation>
        </message>
        <message>
            <source>New Work List</source>
            <translation>New words</translation>
        </message>
        <message>
            <source>Book Mark List</source>
            <translation>Bookmarks</translation>
        </message>
        <message>
            <source>Show Hide Right Panel</source>
            <translation>Show or hide the right panel</translation>
        </message>
        <message>
            <source>FullScreen</source>
            <translation>Full screen</translation>
        </message>
        <message>
            <source>RecentReading</source>
            <translation>Recent reading</translation>
        </message>
        <message>
            <source>Book local not exist</source>
            <translation>The book is not on this computer</translation>
        </message>
        <message>
            <source>is Save </source>
            <translation>Save </translation>
        </message>
        <message>
            <source>Hint</source>
            <translation>Hint</translation>
        </message>
    </context>
    <context>
        <name>ReaderWidget</name>
        <message>
            <source>rightClickAddBookMark</source>
            <translation>Right-click here to add a bookmark</translation>
        </message>
        <message>
            <source>message</source>
            <translation>Message</translation>
        </message>
        <message>
            <source>Problems with e-book parsing, please contact technical support !</source>
            <translation>Problems with e-book parsing, please contact technical support !</translation>
        </message>
        <message>
            <source>The traditional characters could not be loaded.</source>
            <translation>The traditional characters could not be loaded.</translation>
        </message>
        <message>
            <source>it is not a complete EPUB book; the file may be damaged.</source>
            <translation>it is not a complete EPUB book; the file may be damaged.</translation>
        </message>
        <message>
            <source>the file cannot be read, or it is not an e-book of this kind.</source>
            <translation>the file cannot be read, or it is not an e-book of this kind.</translation>
        </message>
        <message>
            <source>the book is damaged or is not an e-book this reader can open.</source>
            <translation>the book is damaged or is not an e-book this reader can open.</translation>
        </message>
        <message>
            <source>"%1" cannot be opened: %2</source>
            <translation>"%1" cannot be opened: %2</translation>
        </message>
    </context>
    <context>
        <name>ReaderShortKeyService</name>
        <message>
            <source>PgDown</source>
            <translation>PgDown</translation>
        </message>
        <message>
            <source>PgUp</source>
            <translation>PgUp</translation>
        </message>
        <message>
            <source>ctrl+1</source>
            <translation>ctrl+1</translation>
        </message>
        <message>
            <source>Home</source>
            <translation>Home</translation>
        </message>
    </context>
    <context>
        <name>SelectMenuUIService</name>
        <message>
            <source>line</source>
            <translation>Line</translation>
        </message>
        <message>
            <source>wave</source>
            <translation>Wave</translation>
        </message>
        <message>
            <source>stress</source>
            <translation>Highlight</translation>
        </message>
        <message>
            <source>note</source>
            <translation>Note</translation>
        </message>
        <message>
            <source>translate</source>
            <translation>Translate</translation>
        </message>
        <message>
            <source>dict</source>
            <translation>Dict</translation>
        </message>
        <message>
            <source>copy</source>
            <translation>Copy</translation>
        </message>
        <message>
            <source>Baidu</source>
            <translation>Baidu</translation>
        </message>
        <message>
            <source>Baike</source>
            <translation>Baike</translation>
        </message>
        <message>
            <source>Wiki</source>
            <translation>Wiki</translation>
        </message>
        <message>
            <source>email</source>
            <translation>Email</translation>
        </message>
        <message>
            <source>weixin</source>
            <translation>WeChat</translation>
        </message>
        <message>
            <source>weibo</source>
            <translation>Weibo</translation>
        </message>
        <message>
            <source>qq</source>
            <translation>QQ</translation>
        </message>
        <message>
            <source>cancel</source>
            <translation>Cancel</translation>
        </message>
        <message>
            <source>Choose words efficiently ?</source>
            <translation>Choose words efficiently?</translation>
        </message>
        <message>
            <source>Please, login first</source>
            <translation>Please log in first</translation>
        </message>
        <message>
            <source>next add function</source>
            <translation>Coming in the next version</translation>
        </message>
        <message>
            <source>Finish copy</source>
            <translation>Copied</translation>
        </message>
        <message>
            <source>upload mark fail, stress to local</source>
            <translation>Uploading the mark failed; it is kept on this computer</translation>
        </message>
        <message>
            <source>delete mark fail, stress delete status to local</source>
            <translation>Deleting the mark failed; the deletion is kept on this computer</translation>
        </message>
    </context>
    <context>
        <name>NoteUIService</name>
        <message>
            <source>input your note !</source>
            <translation>Enter your note</translation>
        </message>
        <message>
            <source>deleteNote</source>
            <translation>Delete note</translation>
        </message>
    </context>
    <context>
        <name>StressUIManager</name>
        <message>
            <source>save fail, stress to local</source>
            <translation>Saving failed; the note is kept on this computer</translation>
        </message>
        <message>
            <source>upload fail, stress to local</source>
            <translation>Uploading failed; the note is kept on this computer</translation>
        </message>
        <message>
            <source>delete fail, stress status to local</source>
            <translation>Deleting failed; the deletion is kept on this computer</translation>
        </message>
    </context>
    <context>
        <name>NotesUIService</name>
        <message>
            <source>Notes</source>
            <translation>Notes</translation>
        </message>
        <message>
            <source>GoonForward</source>
            <translation>Go to link</translation>
        </message>
    </context>
    <context>
        <name>BookTranslateUIService</name>
        <message>
            <source>Total:</source>
            <translation>Total:</translation>
        </message>
        <message>
            <source>Can't find the word, please try agagin !!</source>
            <translation>Can't find the word, please try again!</translation>
        </message>
    </context>
    <context>
        <name>HelpChooseWordUIService</name>
        <message>
            <source>Choose efficiently, free your fingers</source>
            <translation>Choose efficiently, free your fingers</translation>
        </message>
        <message>
            <source>Click the comma to automatically select the content between the comma and the previous punctuation mark.</source>
            <translation>Click the comma to automatically select the content between the comma and the previous punctuation mark.</translation>
        </message>
        <message>
            <source>Click the full stop to select the whole sentence automatically.</source>
            <translation>Click the full stop to select the whole sentence automatically.</translation>
        </message>
        <message>
            <source>Click the book name to automatically select the contents between the book names.</source>
            <translation>Click the book name to automatically select the contents between the book names.</translation>
        </message>
        <message>
            <source>Click brackets to automatically select the content between brackets.</source>
            <translation>Click brackets to automatically select the content between brackets.</translation>
        </message>
        <message>
            <source>Click the last punctuation to select the whole paragraph automatically.</source>
            <translation>Click the last punctuation to select the whole paragraph automatically.</translation>
        </message>
    </context>
    <context>
        <name>TranslateUIService</name>
        <message>
            <source>TranslateMode</source>
            <translation>Translate mode</translation>
        </message>
        <message>
            <source>Show translate result after selection text</source>
            <translation>Show translate result after selection text</translation>
        </message>
        <message>
            <source>MenuMode</source>
            <translation>Menu mode</translation>
        </message>
        <message>
            <source>Show text menu after selection text</source>
            <translation>Show text menu after selection text</translation>
        </message>
        <message>
            <source>deleteTranslate</source>
            <translation>Delete translation</translation>
        </message>
        <message>
            <source>Paraphrase</source>
            <translation>Paraphrase</translation>
        </message>
        <message>
            <source>tense</source>
            <translation>Tense</translation>
        </message>
        <message>
            <source>Example</source>
            <translation>Example</translation>
        </message>
    </context>
    <context>
        <name>FileAddService</name>
        <message>
            <source>The following e-books are not recognized : </source>
            <translation>The following e-books are not recognized : </translation>
        </message>
        <message>
            <source>There are no ebooks to add.</source>
            <translation>There are no ebooks to add.</translation>
        </message>
    </context>
    <context>
        <name>BookDownLoadService</name>
        <message>
            <source>The downloaded file is not the stored book and was discarded</source>
            <translation>The downloaded file is not the stored book and was discarded</translation>
        </message>
    </context>
    <context>
        <name>SingleFileUpLoadService</name>
        <message>
            <source>None add file</source>
            <translation>No file to add</translation>
        </message>
    </context>
    <context>
        <name>WeiXinLoginService</name>
        <message>
            <source>WeChat login</source>
            <translation>WeChat login</translation>
        </message>
        <message>
            <source>WeChat login needs the web view, which cannot start as the root user.</source>
            <translation>WeChat login needs the web view, which cannot start as the root user.</translation>
        </message>
    </context>
    <context>
        <name>BookMarkUIService</name>
        <message>
            <source>BookMarkList</source>
            <translation>Bookmarks</translation>
        </message>
        <message>
            <source>cancel</source>
            <translation>cancel</translation>
        </message>
        <message>
            <source>submit</source>
            <translation>submit</translation>
        </message>
    </context>
    <context>
        <name>StressUIService</name>
        <message>
            <source>Upload note、bookmark</source>
            <translation>Upload notes and bookmarks</translation>
        </message>
        <message>
            <source>submit</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>upload success</source>
            <translation>Upload finished</translation>
        </message>
        <message>
            <source>upload fail</source>
            <translation>Upload failed</translation>
        </message>
    </context>
    <context>
        <name>BookNoteListUIService</name>
        <message>
            <source>Export as HTML</source>
            <translation>Export as HTML</translation>
        </message>
        <message>
            <source>Export as TXT</source>
            <translation>Export as TXT</translation>
        </message>
        <message>
            <source>Total:</source>
            <translation>Total:</translation>
        </message>
        <message>
            <source>submit</source>
            <translation>submit</translation>
        </message>
        <message>
            <source>cancel</source>
            <translation>cancel</translation>
        </message>
        <message>
            <source>The note is uploaded</source>
            <translation>The note is uploaded</translation>
        </message>
        <message>
            <source>upload note fail</source>
            <translation>upload note fail</translation>
        </message>
        <message>
            <source>ShowNoteMind</source>
            <translation>ShowNoteMind</translation>
        </message>
        <message>
            <source>ExportNote</source>
            <translation>ExportNote</translation>
        </message>
        <message>
            <source>Add this function to the next version.</source>
            <translation>Add this function to the next version.</translation>
        </message>
        <message>
            <source>None Note</source>
            <translation>None Note</translation>
        </message>
        <message>
            <source>Notes exported to desktop successfully</source>
            <translation>Notes exported to desktop successfully</translation>
        </message>
        <message>
            <source>File name</source>
            <translation>File name</translation>
        </message>
        <message>
            <source>CloseMessage</source>
            <translation>Close</translation>
        </message>
        <message>
            <source>lookOver</source>
            <translation>View</translation>
        </message>
        <message>
            <source>The notes were exported.</source>
            <translation>The notes were exported.</translation>
        </message>
    </context>
    <context>
        <name>ReaderParseThread</name>
        <message>
            <source>Please contact technical support (QQ %1).</source>
            <translation>Please contact technical support (QQ %1).</translation>
        </message>
        <message>
            <source>This kind of file cannot be opened.</source>
            <translation>This kind of file cannot be opened.</translation>
        </message>
        <message>
            <source>The book file cannot be read (error code %1).</source>
            <translation>The book file cannot be read (error code %1).</translation>
        </message>
        <message>
            <source>Some of the book's contents are in a form that cannot be read (error code %1).</source>
            <translation>Some of the book's contents are in a form that cannot be read (error code %1).</translation>
        </message>
        <message>
            <source>The book's text cannot be read (error code %1).</source>
            <translation>The book's text cannot be read (error code %1).</translation>
        </message>
        <message>
            <source>The book could not be prepared for reading (error code %1).</source>
            <translation>The book could not be prepared for reading (error code %1).</translation>
        </message>
        <message>
            <source>The book cannot be opened (error code %1).</source>
            <translation>The book cannot be opened (error code %1).</translation>
        </message>
    </context>
    <context>
        <name>ServerMessage</name>
        <message>
            <source>wrong phone number or password</source>
            <translation>Wrong phone number or password.</translation>
        </message>
        <message>
            <source>login failed</source>
            <translation>Login failed.</translation>
        </message>
        <message>
            <source>no account for this phone number, please register</source>
            <translation>No account has this phone number; please register.</translation>
        </message>
        <message>
            <source>wrong or expired verification code</source>
            <translation>Wrong or expired verification code.</translation>
        </message>
        <message>
            <source>this phone number is registered already</source>
            <translation>This phone number is registered already.</translation>
        </message>
        <message>
            <source>this phone number belongs to another account</source>
            <translation>This phone number belongs to another account.</translation>
        </message>
        <message>
            <source>phone number or nick name missing or malformed</source>
            <translation>Phone number or nick name missing or malformed.</translation>
        </message>
        <message>
            <source>phone number missing or malformed</source>
            <translation>Phone number missing or malformed.</translation>
        </message>
        <message>
            <source>phone number or country code missing or malformed</source>
            <translation>Phone number or country code missing or malformed.</translation>
        </message>
        <message>
            <source>phone number, country code or nick name missing or malformed</source>
            <translation>Phone number, country code or nick name missing or malformed.</translation>
        </message>
        <message>
            <source>the two passwords differ</source>
            <translation>The two passwords differ.</translation>
        </message>
        <message>
            <source>the password was not stored</source>
            <translation>The password was not stored.</translation>
        </message>
        <message>
            <source>the text message was not sent</source>
            <translation>The text message was not sent.</translation>
        </message>
        <message>
            <source>too many failed logins, please try again later</source>
            <translation>Too many failed logins; please try again later.</translation>
        </message>
        <message>
            <source>too much feedback from here, please try again later</source>
            <translation>Too much feedback from here; please try again later.</translation>
        </message>
        <message>
            <source>feedback or contact missing</source>
            <translation>Feedback or contact missing.</translation>
        </message>
        <message>
            <source>the feedback was not stored</source>
            <translation>The feedback was not stored.</translation>
        </message>
        <message>
            <source>this request was sent before</source>
            <translation>This request was sent before.</translation>
        </message>
        <message>
            <source>the request&apos;s time is too far from the server&apos;s; check the clock</source>
            <translation>The request&apos;s time is too far from the server&apos;s; check the clock.</translation>
        </message>
        <message>
            <source>the WeChat login code is unknown, used or expired</source>
            <translation>The WeChat login code is unknown, used or expired.</translation>
        </message>
        <message>
            <source>no such account</source>
            <translation>No such account.</translation>
        </message>
        <message>
            <source>no such book</source>
            <translation>No such book.</translation>
        </message>
        <message>
            <source>no such category</source>
            <translation>No such category.</translation>
        </message>
        <message>
            <source>the name exists under that parent</source>
            <translation>The name exists under that parent.</translation>
        </message>
        <message>
            <source>categories nest at most three levels deep</source>
            <translation>Categories nest at most three levels deep.</translation>
        </message>
        <message>
            <source>the category holds sub-categories or books</source>
            <translation>The category holds sub-categories or books.</translation>
        </message>
        <message>
            <source>the default category cannot be renamed</source>
            <translation>The default category cannot be renamed.</translation>
        </message>
        <message>
            <source>the default category cannot be deleted</source>
            <translation>The default category cannot be deleted.</translation>
        </message>
        <message>
            <source>the server could not store or read the data</source>
            <translation>The server could not store or read the data.</translation>
        </message>
    </context>
    <context>
        <name>NoteExportService</name>
        <message>
            <source>The notes could not be exported to %1: %2</source>
            <translation>The notes could not be exported to %1: %2</translation>
        </message>
        <message>
            <source>the name leaves the folder</source>
            <translation>the name leaves the folder</translation>
        </message>
    </context>
</TS>
