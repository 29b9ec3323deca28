<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
    <context>
        <name>MainWindow</name>
        <message>
            <source>MainWindow</source>
            <translation>Lumivel 阅读器</translation>
        </message>
    </context>
    <context>
        <name>CategoryUserUIService</name>
        <message>
            <source>defaultCategory</source>
            <translation>默认分类</translation>
        </message>
        <message>
            <source>Please, Login first !!</source>
            <translation>请您先登录</translation>
        </message>
        <message>
            <source>Please, Login first !</source>
            <translation>请您先登录</translation>
        </message>
        <message>
            <source>Current category save not finished !</source>
            <translation>当前分类还没有保存成功</translation>
        </message>
        <message>
            <source>Default category can't create subcategory !</source>
            <translation>默认分类不能建子分类！</translation>
        </message>
        <message>
            <source>Create up to the most three levels of category !</source>
            <translation>最多可建三级分类</translation>
        </message>
        <message>
            <source>Default category can't modify !</source>
            <translation>默认分类不能修改</translation>
        </message>
        <message>
            <source>Default category can't modify !!</source>
            <translation>默认分类不可修改</translation>
        </message>
        <message>
            <source>RecentlyReading category can't modify !!</source>
            <translation>最近阅读分类不能修改</translation>
        </message>
        <message>
            <source>can't delete, Current category has subcategory.</source>
            <translation>当前分类还有子分类，不能删除!!</translation>
        </message>
        <message>
            <source>can't delete, Current category has book.</source>
            <translation>当前分类下还有电子书，不能删 除!!</translation>
        </message>
        <message>
            <source>Current category already exist !</source>
            <translation>当前分类名已存在</translation>
        </message>
        <message>
            <source>Category add fail</source>
            <translation>分类添加失败</translation>
        </message>
        <message>
            <source>Category modify fail !</source>
            <translation>分类修改失败!!</translation>
        </message>
        <message>
            <source>Bath mode, Can't switch</source>
            <translation>当前是批量处理模式，请先退出</translation>
        </message>
        <message>
            <source>Right / Double click modify category .</source>
            <translation>右键或双击可修改分类</translation>
        </message>
        <message>
            <source>RecentReading</source>
            <translation>最近阅读</translation>
        </message>
        <message>
            <source>DefaultCategory</source>
            <translation>默认分类</translation>
        </message>
        <message>
            <source>add</source>
            <translation>添加分类</translation>
        </message>
        <message>
            <source>modify</source>
            <translation>修改分类</translation>
        </message>
        <message>
            <source>delete</source>
            <translation>删除分类</translation>
        </message>
    </context>
    <context>
        <name>UserTypeFaceService</name>
        <message>
            <source>unDownload</source>
            <translation>（未下载）</translation>
        </message>
        <message>
            <source>Song</source>
            <translation>宋体</translation>
        </message>
        <message>
            <source>Kai</source>
            <translation>楷体</translation>
        </message>
        <message>
            <source>FangSong</source>
            <translation>仿宋</translation>
        </message>
    </context>
    <context>
        <name>UserService</name>
        <message>
            <source>Reader</source>
            <translation>读者</translation>
        </message>
    </context>
    <context>
        <name>LumivelMainUIService</name>
        <message>
            <source>Exit</source>
            <translation>退出</translation>
        </message>
        <message>
            <source>Hint</source>
            <translation>温馨提示</translation>
        </message>
        <message>
            <source>synCategoryFinish</source>
            <translation>分类云同步完成</translation>
        </message>
        <message>
            <source>synEBookFinish</source>
            <translation>电子书云同步完成</translation>
        </message>
        <message>
            <source>synRecentReadingFinish</source>
            <translation>最近阅读云同步完成</translation>
        </message>
        <message>
            <source>synReadPositionFinish</source>
            <translation>阅读位置云同步完成</translation>
        </message>
    </context>
    <context>
        <name>WindowsWindowManger</name>
        <message>
            <source>Max Window</source>
            <translation>最大化</translation>
        </message>
        <message>
            <source>Min Window</source>
            <translation>最小化</translation>
        </message>
        <message>
            <source>Close Window</source>
            <translation>关闭</translation>
        </message>
    </context>
    <context>
        <name>ButtonLoadCheckCodeService</name>
        <message>
            <source>loadInvitCode</source>
            <translation>加载验证码</translation>
        </message>
    </context>
    <context>
        <name>AppCommonUIService</name>
        <message>
            <source>CloseMessage</source>
            <translation>关 闭</translation>
        </message>
    </context>
    <context>
        <name>WebUIService</name>
        <message>
            <source>BrowerReading</source>
            <translation>浏览器中打开</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>后退</translation>
        </message>
        <message>
            <source>Forward</source>
            <translation>前进</translation>
        </message>
    </context>
    <context>
        <name>HttpErrorMessage</name>
        <message>
            <source>ConnectionRefusedError</source>
            <translation>网络连接被拒绝,请联系客服!!</translation>
        </message>
        <message>
            <source>TimeoutError</source>
            <translation>网络连接超时,请重试。实在不行请联系客服!!</translation>
        </message>
        <message>
            <source>RemoteHostClosedError</source>
            <translation>远程主机已关闭,请联系客服!!</translation>
        </message>
        <message>
            <source>HostNotFoundError</source>
            <translation>网络连接错误，没有发现网络上的主机,请查看网络连接情况!!</translation>
        </message>
        <message>
            <source>OperationCanceledError</source>
            <translation>网络操作被取消!!</translation>
        </message>
        <message>
            <source>TemporaryNetworkFailureError</source>
            <translation>临时网络故障错误!!</translation>
        </message>
        <message>
            <source>NetworkSessionFailedError</source>
            <translation>网络会话失败!!</translation>
        </message>
        <message>
            <source>UnknownNetworkError</source>
            <translation>未知网络连接错误，请查看是否已联网!!</translation>
        </message>
    </context>
    <context>
        <name>MobileAreaNumberService</name>
        <message>
            <source>SelectAreaCode</source>
            <translation>选择区号</translation>
        </message>
    </context>
    <context>
        <name>MindNodeService</name>
        <message>
            <source>NewMind</source>
            <translation>新建导图</translation>
        </message>
    </context>
    <context>
        <name>MindScence</name>
        <message>
            <source>Add SubNode</source>
            <translation>添加子节点</translation>
        </message>
        <message>
            <source>Remove Current Node</source>
            <translation>删除当前节点</translation>
        </message>
    </context>
    <context>
        <name>CatalogUIService</name>
        <message>
            <source>Table of contents</source>
            <translation>目录</translation>
        </message>
        <message>
            <source>ExpandAllSubCatalog</source>
            <translation>展开所有子目录</translation>
        </message>
        <message>
            <source>CollapseAllSubCatalog</source>
            <translation>收起所有子目录</translation>
        </message>
        <message>
            <source>ShowCatalogMind</source>
            <translation>显示目录导图</translation>
        </message>
        <message>
            <source>Start</source>
            <translation>开篇</translation>
        </message>
    </context>
    <context>
        <name>PDFService</name>
        <message>
            <source>"%1" cannot be opened: the PDF library could not start.</source>
            <translation>无法打开“%1”：PDF 组件无法启动。</translation>
        </message>
        <message>
            <source>"%1" cannot be opened: it is not a PDF file, or it is damaged beyond repair.</source>
            <translation>无法打开“%1”：它不是 PDF 文件，或已损坏且无法修复。</translation>
        </message>
        <message>
            <source>"%1" cannot be opened: it is protected by a password.</source>
            <translation>无法打开“%1”：该文档受密码保护。</translation>
        </message>
        <message>
            <source>"%1" cannot be opened: none of its pages can be read.</source>
            <translation>无法打开“%1”：它的页面都无法读取。</translation>
        </message>
        <message>
            <source>Some pages of "%1" could not be drawn, because the file is damaged: %2. The other pages can be read.</source>
            <translation>“%1”已损坏，其中一些页面无法显示：第 %2 页。其余页面可以正常阅读。</translation>
        </message>
    </context>
    <context>
        <name>UserMainUIService</name>
        <message>
            <source>input mobile number</source>
            <translation>请输入手机号</translation>
        </message>
        <message>
            <source>input check code</source>
            <translation>请输入验证码</translation>
        </message>
        <message>
            <source>input password</source>
            <translation>请输入密码</translation>
        </message>
        <message>
            <source>input nickname</source>
            <translation>请输入昵称</translation>
        </message>
        <message>
            <source>input rePassword</source>
            <translation>请再次输入密码</translation>
        </message>
        <message>
            <source>loadCheckCode</source>
            <translation>获取验证码</translation>
        </message>
        <message>
            <source>loadCheck</source>
            <translation>获取验证码</translation>
        </message>
        <message>
            <source>forget password</source>
            <translation>忘记密码</translation>
        </message>
        <message>
            <source>login</source>
            <translation>登录</translation>
        </message>
        <message>
            <source>cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>register</source>
            <translation>注册</translation>
        </message>
        <message>
            <source>codeLogin</source>
            <translation>验证码登录</translation>
        </message>
        <message>
            <source>passwordLogin</source>
            <translation>密码登录</translation>
        </message>
        <message>
            <source>OtherLogin</source>
            <translation>其他登录方式</translation>
        </message>
        <message>
            <source>runRegister</source>
            <translation>注册</translation>
        </message>
        <message>
            <source>runModify</source>
            <translation>修改</translation>
        </message>
        <message>
            <source>exitUser</source>
            <translation>已有账号？</translation>
        </message>
        <message>
            <source>please,login</source>
            <translation>请登录</translation>
        </message>
        <message>
            <source>username is empty !</source>
            <translation>手机号不能为空 !</translation>
        </message>
        <message>
            <source>checkCode is empty !</source>
            <translation>验证码不能为空 !</translation>
        </message>
        <message>
            <source>password is empty !</source>
            <translation>密码不能为空 !</translation>
        </message>
        <message>
            <source>rePassword is empty !</source>
            <translation>请再次输入密码 !</translation>
        </message>
        <message>
            <source>The two passwords differ !</source>
            <translation>两次输入的密码不一致 !</translation>
        </message>
        <message>
            <source>Nick is empty !</source>
            <translation>昵称不能为空 !</translation>
        </message>
        <message>
            <source>Mobile number is empty !</source>
            <translation>手机号不能为空 !</translation>
        </message>
        <message>
            <source>Verification Code is empty !</source>
            <translation>验证码不能为空 !</translation>
        </message>
        <message>
            <source>FeedBack content</source>
            <translation>反馈内容</translation>
        </message>
        <message>
            <source>Contact</source>
            <translation>联系方式</translation>
        </message>
        <message>
            <source>Please input your feedback, more than 6 words are required</source>
            <translation>请输入您的反馈意见，不少于6个字</translation>
        </message>
        <message>
            <source>Please input your contact information: QQ/Email/MobileNumber</source>
            <translation>请输入您的联系方式：QQ/邮箱/手机号</translation>
        </message>
        <message>
            <source>submit</source>
            <translation>提交</translation>
        </message>
        <message>
            <source>Feedback content cannot be empty</source>
            <translation>反馈内容不能为空</translation>
        </message>
        <message>
            <source>Contact information cannot be empty</source>
            <translation>联系方式不能为空</translation>
        </message>
        <message>
            <source>Content cannot be less than 6 characters</source>
            <translation>内容不能少于6个字</translation>
        </message>
        <message>
            <source>We have received your feedback, thank you!!</source>
            <translation>我们已收到您的反馈，谢谢!!</translation>
        </message>
        <message>
            <source>Your feedback submission failed because:</source>
            <translation>反馈提交失败，原因：</translation>
        </message>
    </context>
    <context>
        <name>InfoUIService</name>
        <message>
            <source>Books are being downloaded; please move the storage folder when the downloads have finished.</source>
            <translation>图书正在下载，请在下载完成后再迁移存储目录。</translation>
        </message>
        <message>
            <source>Font settings</source>
            <translation>字体设置</translation>
        </message>
        <message>
            <source>Scrollbar width</source>
            <translation>滚动条宽度</translation>
        </message>
        <message>
            <source>ScrollbarIsShow</source>
            <translation>显示滚动条</translation>
        </message>
        <message>
            <source>CurrentStorageLocation</source>
            <translation>当前存储位置</translation>
        </message>
        <message>
            <source>Change storage location</source>
            <translation>更改存储位置</translation>
        </message>
        <message>
            <source>Choose Path</source>
            <translation>选择路径</translation>
        </message>
        <message>
            <source>Run</source>
            <translation>执行</translation>
        </message>
        <message>
            <source>ClearCache</source>
            <translation>清除缓存</translation>
        </message>
        <message>
            <source>Clear</source>
            <translation>清除</translation>
        </message>
        <message>
            <source>WenQuanYi Micro Hei</source>
            <translation>文泉驿微米黑</translation>
        </message>
        <message>
            <source>DefaultFont</source>
            <translation>(默认字体)</translation>
        </message>
        <message>
            <source>ClearFinish</source>
            <translation>清除完成 !!</translation>
        </message>
        <message>
            <source>Only support English path, please know !!</source>
            <translation>仅支持英文路径，请知悉 !!</translation>
        </message>
        <message>
            <source>Open Directory</source>
            <translation>打开目录</translation>
        </message>
        <message>
            <source>path does not exist!</source>
            <translation>路径不存在!</translation>
        </message>
        <message>
            <source>The path must not contain a question mark, please choose another folder !!</source>
            <translation>路径中不能包含问号，请选择其他文件夹 !!</translation>
        </message>
        <message>
            <source>Please choose a folder outside the current storage location !!</source>
            <translation>请选择当前存储位置之外的文件夹 !!</translation>
        </message>
        <message>
            <source>Copy data file success !!</source>
            <translation>复制数据文件成功 !!</translation>
        </message>
        <message>
            <source>Copy data file fail...</source>
            <translation>复制数据文件失败...</translation>
        </message>
        <message>
            <source>Copy EBook file success !!</source>
            <translation>复制电子书文件成功 !!</translation>
        </message>
        <message>
            <source>Copy EBook file fail...</source>
            <translation>复制电子书文件失败...</translation>
        </message>
        <message>
            <source>Copy cover success !!</source>
            <translation>复制封面成功 !!</translation>
        </message>
        <message>
            <source>Copy other file fail...</source>
            <translation>复制其他文件失败...</translation>
        </message>
        <message>
            <source>Delete file success</source>
            <translation>删除旧文件成功</translation>
        </message>
        <message>
            <source>Delete file fail</source>
            <translation>删除旧文件失败</translation>
        </message>
        <message>
            <source>Copy success !!</source>
            <translation>迁移成功 !!</translation>
        </message>
        <message>
            <source>Version</source>
            <translation>版本</translation>
        </message>
        <message>
            <source>Log</source>
            <translation>日志</translation>
        </message>
        <message>
            <source>View update log</source>
            <translation>查看更新日志</translation>
        </message>
        <message>
            <source>Portal</source>
            <translation>官网</translation>
        </message>
        <message>
            <source>Enter Portal</source>
            <translation>进入官网</translation>
        </message>
        <message>
            <source>Technical support</source>
            <translation>技术支持</translation>
        </message>
        <message>
            <source>QQ Group</source>
            <translation>QQ群</translation>
        </message>
        <message>
            <source>Wechat customer service</source>
            <translation>微信客服</translation>
        </message>
        <message>
            <source>ReaderInfo</source>
            <translation>读者信息</translation>
        </message>
        <message>
            <source>Switch User</source>
            <translation>切换用户</translation>
        </message>
        <message>
            <source>Member</source>
            <translation>会员</translation>
        </message>
        <message>
            <source>free unlimit</source>
            <translation>永久免费</translation>
        </message>
        <message>
            <source>Expire</source>
            <translation>到期</translation>
        </message>
        <message>
            <source>How to get member free of charge ?</source>
            <translation>如何免费获得会员 ?</translation>
        </message>
        <message>
            <source>Cloud storage space:</source>
            <translation>云存储空间:</translation>
        </message>
        <message>
            <source>Sign</source>
            <translation>签到</translation>
        </message>
        <message>
            <source>Invite Friends</source>
            <translation>邀请好友</translation>
        </message>
        <message>
            <source>Free</source>
            <translation>免费</translation>
        </message>
        <message>
            <source>Standard</source>
            <translation>标准</translation>
        </message>
        <message>
            <source>Gold</source>
            <translation>黄金</translation>
        </message>
        <message>
            <source>Diamond</source>
            <translation>钻石</translation>
        </message>
        <message>
            <source>Please, Login first !</source>
            <translation>请先登录 !</translation>
        </message>
        <message>
            <source>reportSuccess</source>
            <translation>签到成功</translation>
        </message>
        <message>
            <source>you get</source>
            <translation>获得</translation>
        </message>
        <message>
            <source>clound space</source>
            <translation>云空间</translation>
        </message>
        <message>
            <source>reportFinish</source>
            <translation>今天已经签到过了 !!</translation>
        </message>
        <message>
            <source>Please, Login first to Invite friends to sign up for more cloud storage space !! </source>
            <translation>请先登录，再邀请好友注册以获得更多云存储空间 !! </translation>
        </message>
        <message>
            <source>Invite 3 friends to register for 150m cloud space 
 6 friends to register for standard membership rights</source>
            <translation>邀请3位好友注册可获得150M云空间
邀请6位好友注册可获得标准会员权益</translation>
        </message>
        <message>
            <source>The picture has been copied and sent to friends for reading </source>
            <translation>海报已复制，发给好友一起来读书吧</translation>
        </message>
        <message>
            <source>Reading with lumivel, invite you to join</source>
            <translation>我在Lumivel读书，邀请你加入</translation>
        </message>
        <message>
            <source>Scan QR code to register and give you free </source>
            <translation>扫码注册，免费送你</translation>
        </message>
        <message>
            <source> Cloud space</source>
            <translation>云空间</translation>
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
            <translation>设置</translation>
        </message>
        <message>
            <source>HELP</source>
            <translation>帮助</translation>
        </message>
    </context>
    <context>
        <name>VersionService</name>
        <message>
            <source>New version available</source>
            <translation>有新版本可以使用</translation>
        </message>
        <message>
            <source>Go to the website to download</source>
            <translation>去网站下载</translation>
        </message>
        <message>
            <source>Continue to use</source>
            <translation>继续使用</translation>
        </message>
    </context>
    <context>
        <name>BookDownLoadService</name>
        <message>
            <source>Unknown error</source>
            <translation>未知错误</translation>
        </message>
    </context>
    <context>
        <name>FileShelfUIService</name>
        <message>
            <source>Search</source>
            <translation>搜索</translation>
        </message>
        <message>
            <source>BatchDeletion</source>
            <translation>批量删除</translation>
        </message>
        <message>
            <source>Finish</source>
            <translation>完成</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>ClickEnterPortal</source>
            <translation>点击可以打开官网</translation>
        </message>
        <message>
            <source>We didn't find the result you wanted</source>
            <translation>没有找到你要的结果</translation>
        </message>
        <message>
            <source>Found</source>
            <translation>找到</translation>
        </message>
        <message>
            <source>item</source>
            <translation>条</translation>
        </message>
        <message>
            <source>file not exist</source>
            <translation>文件不存在</translation>
        </message>
        <message>
            <source>File not found!!!</source>
            <translation>当前书架中没有这个文件!!</translation>
        </message>
        <message>
            <source>Book not upload .</source>
            <translation>电子书没有上传</translation>
        </message>
        <message>
            <source>Main Mind</source>
            <translation>主节点</translation>
        </message>
        <message>
            <source>Add File</source>
            <translation>添加文件</translation>
        </message>
        <message>
            <source>addBook, mu</source>
            <translation>addBook, mu</translation>
        </message>
        <message>
            <source>Reminder</source>
            <translation>温馨提示</translation>
        </message>
        <message>
            <source>No more books can be added until you register / log in</source>
            <translation>注册/登录后 才能添加更多图书</translation>
        </message>
        <message>
            <source>The books are being moved to the new storage folder; please add or download books when it has finished.</source>
            <translation>图书正在迁移到新的存储目录，请在迁移完成后再添加或下载图书。</translation>
        </message>
        <message>
            <source>please, choose category</source>
            <translation>请选择分类</translation>
        </message>
        <message>
            <source>Sign up / Login to add more books.</source>
            <translation>注册/登录后才能添加更多图书</translation>
        </message>
        <message>
            <source>This file is a program or a launcher; the shelf does not start it.</source>
            <translation>这是程序或启动器，书架不会启动它。</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>复制</translation>
        </message>
        <message>
            <source>The file has been copied and can be pasted anywhere.</source>
            <translation>文件已复制, 可任意处粘贴 !!</translation>
        </message>
        <message>
            <source>BookName modify finish</source>
            <translation>名字修改完成</translation>
        </message>
        <message>
            <source>Drag e-book to category</source>
            <translation>拖动电子书到分类上</translation>
        </message>
        <message>
            <source>Delete file</source>
            <translation>删除文件</translation>
        </message>
        <message>
            <source>Do you really delete it ?</source>
            <translation>真的删除吗</translation>
        </message>
        <message>
            <source>Log in and register before operation.</source>
            <translation>登录注册后才能操作 ！</translation>
        </message>
        <message>
            <source>Please, Selecting will delete file</source>
            <translation>请选择要删除的电子书</translation>
        </message>
        <message>
            <source>delete success</source>
            <translation>删除成功</translation>
        </message>
        <message>
            <source>delete fail</source>
            <translation>删除失败</translation>
        </message>
        <message>
            <source>Download failed</source>
            <translation>下载失败</translation>
        </message>
        <message>
            <source>Reason</source>
            <translation>原因</translation>
        </message>
        <message>
            <source>Message</source>
            <translation>消息</translation>
        </message>
        <message>
            <source>Only after registration / login can books be uploaded to the cloud to achieve multi terminal synchronization .</source>
            <translation>注册/登录后才能上传图书到云端，实现多端同步</translation>
        </message>
        <message>
            <source>There is not enough storage space, please upgrade members or invite friends to sign up for space .</source>
            <translation>没有足够的存储空间, 请升级会员或邀请好友注册获得空间。</translation>
        </message>
        <message>
            <source>E-Book no cover.</source>
            <translation>不是Epub格式的书，还拿不到封面</translation>
        </message>
        <message>
            <source>Upload fail: </source>
            <translation>上传失败</translation>
        </message>
        <message>
            <source>Add books and files</source>
            <translation>添加书籍和文件</translation>
        </message>
        <message>
            <source>Books and files</source>
            <translation>书籍和文件</translation>
        </message>
    </context>
    <context>
        <name>StressBatchSaveService</name>
        <message>
            <source>None data.</source>
            <translation>没有需要上传的数据</translation>
        </message>
    </context>
    <context>
        <name>TranslateUIService</name>
        <message>
            <source>En</source>
            <translation>英</translation>
        </message>
        <message>
            <source>Au</source>
            <translation>美</translation>
        </message>
        <message>
            <source>TranslateMode</source>
            <translation>翻译模式</translation>
        </message>
        <message>
            <source>Show translate result after selection text</source>
            <translation>选择文字后直接显示翻译结果</translation>
        </message>
        <message>
            <source>MenuMode</source>
            <translation>菜单模式</translation>
        </message>
        <message>
            <source>Show text menu after selection text</source>
            <translation>选择文字后直接显示文字菜单</translation>
        </message>
        <message>
            <source>deleteTranslate</source>
            <translation>删除翻译</translation>
        </message>
        <message>
            <source>Paraphrase</source>
            <translation>释意</translation>
        </message>
        <message>
            <source>tense</source>
            <translation>时态</translation>
        </message>
        <message>
            <source>Example</source>
            <translation>例句</translation>
        </message>
    </context>
    <context>
        <name>FileShelfFilesListView</name>
        <message>
            <source>batch</source>
            <translation>批量编辑</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>复制</translation>
        </message>
        <message>
            <source>Rename</source>
            <translation>重命名</translation>
        </message>
        <message>
            <source>Modify Category</source>
            <translation>修改分类</translation>
        </message>
        <message>
            <source>Delete Local File</source>
            <translation>删除本地图书</translation>
        </message>
        <message>
            <source>Multi Platform Deletion</source>
            <translation>全平台删除</translation>
        </message>
        <message>
            <source>uploadCover</source>
            <translation>加载并上传封面</translation>
        </message>
    </context>
    <context>
        <name>FileUIService</name>
        <message>
            <source>以下电子书无法识别   :   </source>
            <translation>以下电子书无法识别   :   </translation>
        </message>
        <message>
            <source>defaultCategory</source>
            <translation>默认分类</translation>
        </message>
        <message>
            <source>category exists  </source>
            <translation>中已存在</translation>
        </message>
        <message>
            <source>Guests can add EPUB and TXT books only; log in to add   :   </source>
            <translation>游客只能添加 EPUB 和 TXT 电子书，登录后才能添加   :   </translation>
        </message>
    </context>
    <context>
        <name>NaviListenBookControlWidgetService</name>
        <message>
            <source>Speed</source>
            <translation>倍速</translation>
        </message>
        <message>
            <source>PlayCurrentPage</source>
            <translation>当前页开始播放</translation>
        </message>
        <message>
            <source>Fast backward</source>
            <translation>快退</translation>
        </message>
        <message>
            <source>Continue play</source>
            <translation>从上次的位置开始播放</translation>
        </message>
        <message>
            <source>fromPlayCurrentPage</source>
            <translation>从当前页开始播放</translation>
        </message>
        <message>
            <source>Fast forward</source>
            <translation>快进</translation>
        </message>
        <message>
            <source>Go back current play position</source>
            <translation>回到当前正在播放的页面</translation>
        </message>
        <message>
            <source>Switch play rate</source>
            <translation>切换不同的语速</translation>
        </message>
        <message>
            <source>Not support TTS</source>
            <translation>不支持TTS功能</translation>
        </message>
        <message>
            <source>Arrived book head</source>
            <translation>已经到达电子书的开头</translation>
        </message>
        <message>
            <source>Arrived book tail</source>
            <translation>已经到达电子书的结尾</translation>
        </message>
        <message>
            <source>Reading aloud is not available: the speech engine could not start (no speech service or no sound output device).</source>
            <translation>无法朗读：语音引擎未能启动（没有语音服务或没有声音输出设备）。</translation>
        </message>
    </context>
    <context>
        <name>MindView</name>
        <message>
            <source>Save</source>
            <translation>保存</translation>
        </message>
        <message>
            <source>Color</source>
            <translation>颜色</translation>
        </message>
        <message>
            <source>Face</source>
            <translation>字体</translation>
        </message>
        <message>
            <source>Magnify</source>
            <translation>放大</translation>
        </message>
        <message>
            <source>Shrink</source>
            <translation>缩小</translation>
        </message>
        <message>
            <source>Center</source>
            <translation>中心点</translation>
        </message>
        <message>
            <source>Save Mind Content</source>
            <translation>保存导图内容</translation>
        </message>
        <message>
            <source>Modify Color</source>
            <translation>修改分支颜色</translation>
        </message>
        <message>
            <source>Modify TypeFace</source>
            <translation>修改字体</translation>
        </message>
        <message>
            <source>magnify</source>
            <translation>放大视图</translation>
        </message>
        <message>
            <source>shrink</source>
            <translation>缩小视图</translation>
        </message>
        <message>
            <source>Go Back Center</source>
            <translation>主节点切换到视图中心</translation>
        </message>
        <message>
            <source>Exit Mind View</source>
            <translation>退出导图</translation>
        </message>
        <message>
            <source>The mind map was not saved: %1</source>
            <translation>导图没有保存：%1</translation>
        </message>
        <message>
            <source>Hint</source>
            <translation>温馨提示</translation>
        </message>
        <message>
            <source>The mind map could not be saved (%1). Close it and lose the changes?</source>
            <translation>导图无法保存（%1）。仍然关闭并放弃修改吗？</translation>
        </message>
    </context>
    <context>
        <name>MindNodeUIService</name>
        <message>
            <source>Only read mind node, can't modify</source>
            <translation>节点是只读的，不能修改</translation>
        </message>
        <message>
            <source>exist sub mindNode can't delete</source>
            <translation>节点下还有子节点，不能删除</translation>
        </message>
    </context>
    <context>
        <name>BookMindBridge</name>
        <message>
            <source>None note</source>
            <translation>没有笔记</translation>
        </message>
    </context>
    <context>
        <name>MindNodeFileBridge</name>
        <message>
            <source>Main Mind</source>
            <translation>主节点</translation>
        </message>
        <message>
            <source>Register/Login</source>
            <translation>注册/登录</translation>
        </message>
        <message>
            <source>There is not enough storage space, please upgrade members or invite friends to sign up for space .</source>
            <translation>没有足够的存储空间, 请升级会员或邀请好友注册获得空间。</translation>
        </message>
        <message>
            <source>Hint</source>
            <translation>温馨提示</translation>
        </message>
        <message>
            <source>The mind map file %1 cannot be opened: it is damaged or unreadable. It is kept as it is and nothing is saved over it.</source>
            <translation>导图文件 %1 已损坏或无法读取，无法打开。该文件保持原样，不会被覆盖保存。</translation>
        </message>
        <message>
            <source>A new mind map cannot be added to the library yet.</source>
            <translation>新导图暂时还不能加入书架。</translation>
        </message>
        <message>
            <source>The mind map file %1 is too large to open: a map may hold at most %2 nodes and %3 MB of text. It is kept as it is and nothing is saved over it.</source>
            <translation>导图文件 %1 太大，无法打开：一个导图最多可有 %2 个节点、%3 MB 文本。该文件保持原样，不会被覆盖保存。</translation>
        </message>
    </context>
    <context>
        <name>LeftUIService</name>
        <message>
            <source>Login</source>
            <translation>登录</translation>
        </message>
        <message>
            <source>Register</source>
            <translation>注册</translation>
        </message>
        <message>
            <source>Sync</source>
            <translation>同步</translation>
        </message>
        <message>
            <source>Share</source>
            <translation>分享</translation>
        </message>
        <message>
            <source>New</source>
            <translation>新建</translation>
        </message>
        <message>
            <source>Day</source>
            <translation>白天模式</translation>
        </message>
        <message>
            <source>Night</source>
            <translation>夜晚模式</translation>
        </message>
        <message>
            <source>Setting</source>
            <translation>设置</translation>
        </message>
        <message>
            <source>FeedBack</source>
            <translation>意见反馈</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>帮助</translation>
        </message>
        <message>
            <source>Free</source>
            <translation>免费会员</translation>
        </message>
        <message>
            <source>Standard</source>
            <translation>标准会员</translation>
        </message>
        <message>
            <source>Gold</source>
            <translation>金牌会员</translation>
        </message>
        <message>
            <source>Diamond</source>
            <translation>钻石会员</translation>
        </message>
        <message>
            <source>English</source>
            <translation>English</translation>
        </message>
        <message>
            <source>SimpleChinese</source>
            <translation>简体中文</translation>
        </message>
        <message>
            <source>TraditionalChinese</source>
            <translation>繁體中文</translation>
        </message>
        <message>
            <source>Japanese</source>
            <translation>日语</translation>
        </message>
        <message>
            <source>Login first, please</source>
            <translation>请您先登录!!</translation>
        </message>
        <message>
            <source>Less than 15 seconds for two synchronizations</source>
            <translation>两次同步间隔不足15秒，请稍后</translation>
        </message>
        <message>
            <source>Add File</source>
            <translation>导入本地书或文件</translation>
        </message>
        <message>
            <source>New Mind</source>
            <translation>新建导图</translation>
        </message>
        <message>
            <source>New Category</source>
            <translation>新建分类</translation>
        </message>
        <message>
            <source>Web Book</source>
            <translation>网上找书</translation>
        </message>
        <message>
            <source>Left blank area click right key</source>
            <translation>左侧空白区点右键</translation>
        </message>
    </context>
    <context>
        <name>WordSettingUIService</name>
        <message>
            <source>Word</source>
            <translation>文字</translation>
        </message>
        <message>
            <source>Add font</source>
            <translation>添加字体</translation>
        </message>
        <message>
            <source>Page margin</source>
            <translation>页边距</translation>
        </message>
        <message>
            <source>PSLeft</source>
            <translation>左</translation>
        </message>
        <message>
            <source>PSRight</source>
            <translation>右</translation>
        </message>
        <message>
            <source>PSUp</source>
            <translation>上</translation>
        </message>
        <message>
            <source>PSDown</source>
            <translation>下</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>确定</translation>
        </message>
        <message>
            <source>Double column</source>
            <translation>多页</translation>
        </message>
        <message>
            <source>Single</source>
            <translation>单页</translation>
        </message>
        <message>
            <source>Double</source>
            <translation>双页</translation>
        </message>
        <message>
            <source>Line space</source>
            <translation>行间距</translation>
        </message>
        <message>
            <source>Switch theme</source>
            <translation>切换主题</translation>
        </message>
        <message>
            <source>Word Menu</source>
            <translation>文字菜单</translation>
        </message>
        <message>
            <source>Follow</source>
            <translation>跟随</translation>
        </message>
        <message>
            <source>Right</source>
            <translation>右键</translation>
        </message>
        <message>
            <source>customBackground</source>
            <translation>自定义背景</translation>
        </message>
        <message>
            <source>DefaultFamily</source>
            <translation>默认字体</translation>
        </message>
        <message>
            <source>WenQuanYi Micro Hei</source>
            <translation>文泉驿微米黑</translation>
        </message>
        <message>
            <source>Please, Typeface file add to bookshelf !!</source>
            <translation>请添加字体文件到书架上!!</translation>
        </message>
    </context>
    <context>
        <name>ReadPositionInconformityService</name>
        <message>
            <source>readPosition inconformity</source>
            <translation>阅读位置不一致</translation>
        </message>
        <message>
            <source>local and cloud readPosition inconformity !!</source>
            <translation>本机和云端记录的阅读位置不一致，要从哪里继续阅读？</translation>
        </message>
        <message>
            <source>LocalReaderPosition</source>
            <translation>本机位置</translation>
        </message>
        <message>
            <source>CloudReaderPosition</source>
            <translation>云端位置</translation>
        </message>
    </context>
    <context>
        <name>SearchTextUIService</name>
        <message>
            <source>Search</source>
            <translation>搜索</translation>
        </message>
        <message>
            <source>Seach Finish</source>
            <translation>搜索完成</translation>
        </message>
        <message>
            <source>found</source>
            <translation>找到</translation>
        </message>
        <message>
            <source>item</source>
            <translation>条</translation>
        </message>
        <message>
            <source>Seach finish.</source>
            <translation>搜索完成 ！</translation>
        </message>
        <message>
            <source>Reminder</source>
            <translation>温馨提示</translation>
        </message>
        <message>
            <source>Is back before searching position</source>
            <translation>是否回到搜索之前的阅读位置</translation>
        </message>
    </context>
    <context>
        <name>ImagePreviewUIService</name>
        <message>
            <source>Error</source>
            <translation>错误</translation>
        </message>
        <message>
            <source>Open a image, please!</source>
            <translation>请打开一个图片！</translation>
        </message>
    </context>
    <context>
        <name>ImageSelectMenuUIService</name>
        <message>
            <source>ImageNote</source>
            <translation>图片笔记</translation>
        </message>
        <message>
            <source>CopyImage</source>
            <translation>复制图片</translation>
        </message>
        <message>
            <source>deleteNote</source>
            <translation>删除笔记</translation>
        </message>
    </context>
    <context>
        <name>ReaderWindow</name>
        <message>
            <source>Recent Reading</source>
            <translation>最近阅读</translation>
        </message>
        <message>
            <source>Go Back BookShelf</source>
            <translation>返回书架</translation>
        </message>
        <message>
            <source>Show Hide Left Panel</source>
            <translation>显示/隐藏左侧栏</translation>
        </message>
        <message>
            <source>Setting Panel</source>
            <translation>阅读设置</translation>
        </message>
        <message>
            <source>Simple Traditional Convert</source>
            <translation>简繁转换</translation>
        </message>
        <message>
            <source>Listen Panel</source>
            <translation>听书</translation>
        </message>
        <message>
            <source>Seach</source>
            <translation>搜索</translation>
        </message>
        <message>
            <source>Show Note List</source>
            <translation>笔记列表</translation>
        </message>
        <message>
            <source>New Work List</source>
            <translation>生词列表</translation>
        </message>
        <message>
            <source>Book Mark List</source>
            <translation>书签列表</translation>
        </message>
        <message>
            <source>Show Hide Right Panel</source>
            <translation>显示/隐藏右侧栏</translation>
        </message>
        <message>
            <source>FullScreen</source>
            <translation>全屏</translation>
        </message>
        <message>
            <source>RecentReading</source>
            <translation>最近阅读</translation>
        </message>
        <message>
            <source>Book local not exist</source>
            <translation>本地不存在这本书</translation>
        </message>
        <message>
            <source>is Save </source>
            <translation>是否保存</translation>
        </message>
        <message>
            <source>Hint</source>
            <translation>温馨提示</translation>
        </message>
    </context>
    <context>
        <name>ReaderWidget</name>
        <message>
            <source>rightClickAddBookMark</source>
            <translation>右键添加书签</translation>
        </message>
        <message>
            <source>message</source>
            <translation>消息</translation>
        </message>
        <message>
            <source>Problems with e-book parsing, please contact technical support !</source>
            <translation>电子书解析出现问题，请联系技术支持！</translation>
        </message>
        <message>
            <source>The traditional characters could not be loaded.</source>
            <translation>繁体字库加载失败。</translation>
        </message>
        <message>
            <source>it is not a complete EPUB book; the file may be damaged.</source>
            <translation>它不是完整的 EPUB 电子书，文件可能已损坏。</translation>
        </message>
        <message>
            <source>the file cannot be read, or it is not an e-book of this kind.</source>
            <translation>文件无法读取，或者它不是这种格式的电子书。</translation>
        </message>
        <message>
            <source>the book is damaged or is not an e-book this reader can open.</source>
            <translation>这本书已损坏，或者不是本阅读器能打开的电子书。</translation>
        </message>
        <message>
            <source>"%1" cannot be opened: %2</source>
            <translation>无法打开“%1”：%2</translation>
        </message>
        <message>
            <source>it holds no chapter to show; the book is incomplete or damaged.</source>
            <translation>书中没有可以显示的章节；这本书不完整或已损坏。</translation>
        </message>
        <message>
            <source>Please, login first</source>
            <translation>请您先登录</translation>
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
            <translation>划线</translation>
        </message>
        <message>
            <source>wave</source>
            <translation>波浪线</translation>
        </message>
        <message>
            <source>stress</source>
            <translation>高亮</translation>
        </message>
        <message>
            <source>note</source>
            <translation>笔记</translation>
        </message>
        <message>
            <source>translate</source>
            <translation>翻译</translation>
        </message>
        <message>
            <source>dict</source>
            <translation>词典</translation>
        </message>
        <message>
            <source>copy</source>
            <translation>复制</translation>
        </message>
        <message>
            <source>Baidu</source>
            <translation>百度</translation>
        </message>
        <message>
            <source>Baike</source>
            <translation>百科</translation>
        </message>
        <message>
            <source>Wiki</source>
            <translation>维基</translation>
        </message>
        <message>
            <source>email</source>
            <translation>邮件</translation>
        </message>
        <message>
            <source>weixin</source>
            <translation>微信</translation>
        </message>
        <message>
            <source>weibo</source>
            <translation>微博</translation>
        </message>
        <message>
            <source>qq</source>
            <translation>QQ</translation>
        </message>
        <message>
            <source>cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>Choose words efficiently ?</source>
            <translation>高效选词？</translation>
        </message>
        <message>
            <source>Please, login first</source>
            <translation>请您先登录</translation>
        </message>
        <message>
            <source>next add function</source>
            <translation>下一版加入这个功能</translation>
        </message>
        <message>
            <source>Finish copy</source>
            <translation>复制完成</translation>
        </message>
        <message>
            <source>upload mark fail, stress to local</source>
            <translation>标记上传失败，已保存在本地</translation>
        </message>
        <message>
            <source>delete mark fail, stress delete status to local</source>
            <translation>标记删除失败，删除状态已保存在本地</translation>
        </message>
    </context>
    <context>
        <name>NoteUIService</name>
        <message>
            <source>input your note !</source>
            <translation>请输入您的笔记！</translation>
        </message>
        <message>
            <source>deleteNote</source>
            <translation>删除笔记</translation>
        </message>
    </context>
    <context>
        <name>StressUIManager</name>
        <message>
            <source>save fail, stress to local</source>
            <translation>保存失败，已保存在本地</translation>
        </message>
        <message>
            <source>upload fail, stress to local</source>
            <translation>上传失败，已保存在本地</translation>
        </message>
        <message>
            <source>delete fail, stress status to local</source>
            <translation>删除失败，删除状态已保存在本地</translation>
        </message>
    </context>
    <context>
        <name>NotesUIService</name>
        <message>
            <source>Notes</source>
            <translation>注释</translation>
        </message>
        <message>
            <source>GoonForward</source>
            <translation>继续前往</translation>
        </message>
    </context>
    <context>
        <name>BookTranslateUIService</name>
        <message>
            <source>Total:</source>
            <translation>生词数:</translation>
        </message>
        <message>
            <source>Can't find the word, please try agagin !!</source>
            <translation>找不到发音，请重新翻译一下.</translation>
        </message>
    </context>
    <context>
        <name>HelpChooseWordUIService</name>
        <message>
            <source>Choose efficiently, free your fingers</source>
            <translation>高效文字选择、解放您的手指</translation>
        </message>
        <message>
            <source>Click the comma to automatically select the content between the comma and the previous punctuation mark.</source>
            <translation>","  点击逗号, 自动选择逗号到前一个标点符号之间的内容.</translation>
        </message>
        <message>
            <source>Click the full stop to select the whole sentence automatically.</source>
            <translation>"。"  点击句号, 自动选择整句话.</translation>
        </message>
        <message>
            <source>Click the book name to automatically select the contents between the book names.</source>
            <translation>"《 、》"  点击书名号, 自动选择书名号之间的内容.</translation>
        </message>
        <message>
            <source>Click brackets to automatically select the content between brackets.</source>
            <translation>"( 、)"  点击括号, 自动选择括号之间的内容.</translation>
        </message>
        <message>
            <source>Click the last punctuation to select the whole paragraph automatically.</source>
            <translation>点击段落最后一个标点符号, 自动选择整个段落.</translation>
        </message>
    </context>
    <context>
        <name>FileAddService</name>
        <message>
            <source>The following e-books are not recognized : </source>
            <translation>以下电子书无法识别 : </translation>
        </message>
        <message>
            <source>There are no ebooks to add.</source>
            <translation>没有可添加的电子书。</translation>
        </message>
    </context>
    <context>
        <name>BookDownLoadService</name>
        <message>
            <source>The downloaded file is not the stored book and was discarded</source>
            <translation>下载的文件与存储的书籍不符，已丢弃</translation>
        </message>
    </context>
    <context>
        <name>SingleFileUpLoadService</name>
        <message>
            <source>None add file</source>
            <translation>没有要添加的文件</translation>
        </message>
    </context>
    <context>
        <name>WeiXinLoginService</name>
        <message>
            <source>WeChat login</source>
            <translation>微信登录</translation>
        </message>
        <message>
            <source>WeChat login needs the web view, which cannot start as the root user.</source>
            <translation>微信登录需要网页视图，而网页视图不能以 root 用户身份启动。</translation>
        </message>
    </context>
    <context>
        <name>BookMarkUIService</name>
        <message>
            <source>BookMarkList</source>
            <translation>书签</translation>
        </message>
        <message>
            <source>cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>submit</source>
            <translation>确定</translation>
        </message>
    </context>
    <context>
        <name>StressUIService</name>
        <message>
            <source>Upload note、bookmark</source>
            <translation>上传笔记、书签</translation>
        </message>
        <message>
            <source>submit</source>
            <translation>确定</translation>
        </message>
        <message>
            <source>upload success</source>
            <translation>上传成功</translation>
        </message>
        <message>
            <source>upload fail</source>
            <translation>上传失败</translation>
        </message>
    </context>
    <context>
        <name>BookNoteListUIService</name>
        <message>
            <source>Export as HTML</source>
            <translation>导出HTML格式</translation>
        </message>
        <message>
            <source>Export as TXT</source>
            <translation>导出TXT格式</translation>
        </message>
        <message>
            <source>Total:</source>
            <translation>笔记数:</translation>
        </message>
        <message>
            <source>submit</source>
            <translation>确定</translation>
        </message>
        <message>
            <source>cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>The note is uploaded</source>
            <translation>上传这条笔记到云端</translation>
        </message>
        <message>
            <source>upload note fail</source>
            <translation>笔记上传失败</translation>
        </message>
        <message>
            <source>ShowNoteMind</source>
            <translation>显示笔记导图</translation>
        </message>
        <message>
            <source>ExportNote</source>
            <translation>导出笔记</translation>
        </message>
        <message>
            <source>Add this function to the next version.</source>
            <translation>下一版加入这个功能</translation>
        </message>
        <message>
            <source>None Note</source>
            <translation>没有笔记!!</translation>
        </message>
        <message>
            <source>Notes exported to desktop successfully</source>
            <translation>笔记导出到桌面成功!!</translation>
        </message>
        <message>
            <source>File name</source>
            <translation>文件名</translation>
        </message>
        <message>
            <source>CloseMessage</source>
            <translation>关 闭</translation>
        </message>
        <message>
            <source>lookOver</source>
            <translation>查看</translation>
        </message>
        <message>
            <source>The notes were exported.</source>
            <translation>笔记已导出。</translation>
        </message>
    </context>
    <context>
        <name>ReaderParseThread</name>
        <message>
            <source>Please contact technical support (QQ %1).</source>
            <translation>请联系技术支持 QQ：%1。</translation>
        </message>
        <message>
            <source>This kind of file cannot be opened.</source>
            <translation>不支持的文件类型。</translation>
        </message>
        <message>
            <source>The book file cannot be read (error code %1).</source>
            <translation>无法解析文件（错误码：%1）。</translation>
        </message>
        <message>
            <source>Some of the book's contents are in a form that cannot be read (error code %1).</source>
            <translation>书中部分资源格式不正确（错误码：%1）。</translation>
        </message>
        <message>
            <source>The book's text cannot be read (error code %1).</source>
            <translation>无法解析电子书内容（错误码：%1）。</translation>
        </message>
        <message>
            <source>The book could not be prepared for reading (error code %1).</source>
            <translation>解析时无法建立线程（错误码：%1）。</translation>
        </message>
        <message>
            <source>The book cannot be opened (error code %1).</source>
            <translation>无法打开这本书（错误码：%1）。</translation>
        </message>
    </context>
    <context>
        <name>ServerMessage</name>
        <message>
            <source>wrong phone number or password</source>
            <translation>手机号或密码错误</translation>
        </message>
        <message>
            <source>login failed</source>
            <translation>登录失败</translation>
        </message>
        <message>
            <source>no account for this phone number, please register</source>
            <translation>该手机号尚未注册，请先注册</translation>
        </message>
        <message>
            <source>wrong or expired verification code</source>
            <translation>验证码错误或已过期</translation>
        </message>
        <message>
            <source>this phone number is registered already</source>
            <translation>该手机号已注册</translation>
        </message>
        <message>
            <source>this phone number belongs to another account</source>
            <translation>该手机号已属于其他账号</translation>
        </message>
        <message>
            <source>phone number or nick name missing or malformed</source>
            <translation>手机号或昵称缺失或格式不正确</translation>
        </message>
        <message>
            <source>phone number missing or malformed</source>
            <translation>手机号缺失或格式不正确</translation>
        </message>
        <message>
            <source>phone number or country code missing or malformed</source>
            <translation>手机号或国家代码缺失或格式不正确</translation>
        </message>
        <message>
            <source>phone number, country code or nick name missing or malformed</source>
            <translation>手机号、国家代码或昵称缺失或格式不正确</translation>
        </message>
        <message>
            <source>the two passwords differ</source>
            <translation>两次输入的密码不一致</translation>
        </message>
        <message>
            <source>the password was not stored</source>
            <translation>密码未能保存</translation>
        </message>
        <message>
            <source>the text message was not sent</source>
            <translation>短信未能发送</translation>
        </message>
        <message>
            <source>too many failed logins, please try again later</source>
            <translation>登录失败次数过多，请稍后再试</translation>
        </message>
        <message>
            <source>too much feedback from here, please try again later</source>
            <translation>反馈过于频繁，请稍后再试</translation>
        </message>
        <message>
            <source>feedback or contact missing</source>
            <translation>缺少反馈内容或联系方式</translation>
        </message>
        <message>
            <source>the feedback was not stored</source>
            <translation>反馈未能保存</translation>
        </message>
        <message>
            <source>this request was sent before</source>
            <translation>该请求已发送过</translation>
        </message>
        <message>
            <source>the request&apos;s time is too far from the server&apos;s; check the clock</source>
            <translation>请求时间与服务器时间相差过大，请检查系统时钟</translation>
        </message>
        <message>
            <source>the WeChat login code is unknown, used or expired</source>
            <translation>微信登录码无效、已使用或已过期</translation>
        </message>
        <message>
            <source>no such account</source>
            <translation>账号不存在</translation>
        </message>
        <message>
            <source>no such book</source>
            <translation>书籍不存在</translation>
        </message>
        <message>
            <source>no such category</source>
            <translation>分类不存在</translation>
        </message>
        <message>
            <source>the name exists under that parent</source>
            <translation>同一上级分类下已有此名称</translation>
        </message>
        <message>
            <source>categories nest at most three levels deep</source>
            <translation>分类最多嵌套三层</translation>
        </message>
        <message>
            <source>the category holds sub-categories or books</source>
            <translation>该分类下还有子分类或书籍</translation>
        </message>
        <message>
            <source>the default category cannot be renamed</source>
            <translation>默认分类不能重命名</translation>
        </message>
        <message>
            <source>the default category cannot be deleted</source>
            <translation>默认分类不能删除</translation>
        </message>
        <message>
            <source>the server could not store or read the data</source>
            <translation>服务器无法存取数据</translation>
        </message>
    </context>
    <context>
        <name>NoteExportService</name>
        <message>
            <source>The notes could not be exported to %1: %2</source>
            <translation>笔记未能导出到 %1：%2</translation>
        </message>
        <message>
            <source>the name leaves the folder</source>
            <translation>文件名超出了所选文件夹</translation>
        </message>
    </context>
</TS>
