/*
 * Answers the client's calls: the handlers check the form fields, consult the catalogue and the
 * StoreDb, and return JSON whose code tells success from refusal, or a PNG from qrImage. A
 * purchase runs from create through placeOrder to qrImage, with payStatus reporting how far it is;
 * once the order has status 2, orderFiles lists its files. A member's create call skips the order
 * and goes to memberFiles. Both lists get their addresses from listedFile, signed by fileToken and
 * later checked by isValidFileToken. The calls share the catalogue, the database and a cache of
 * file hashes.
 */
#include "devstore/store_service.h"

#include "devstore/form_fields.h"
#include "devstore/paid_files.h"
#include "devstore/qr_picture.h"
#include "service/game_info.h"
#include "service/home_data.h"
#include "service/order_files.h"
#include "service/order_records.h"
#include "service/service_reply.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <algorithm>
#include <charconv>
#include <ctime>

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace devstore {

namespace {

constexpr int32_t kSuccess = 200;
// Tells a create reply that carries files from one that carries an order number, which has 200.
constexpr int32_t kMemberFilesSuccess = 201;

// A refusal: a positive code and the text the client shows.
struct Refusal {
    int32_t code;
    const char* message;
};

constexpr Refusal kBadRequest{400, "请求参数错误！"};
constexpr Refusal kBadHwid{400, "设备标识无效，请重新打开软件！"};
constexpr Refusal kBadPayMethod{400, "支付方式错误，请选择支付宝或微信支付！"};
constexpr Refusal kVerifyMismatch{403, "设备校验失败，请重新打开软件！"};
constexpr Refusal kNotBought{403, "您尚未购买该游戏，无法下载！"};
constexpr Refusal kMembershipClosed{403, "永久会员暂未开放购买！"};
constexpr Refusal kUnpaid{402, "订单尚未支付，无法下载！"};
constexpr Refusal kUnknownGame{404, "游戏不存在或已下架！"};
constexpr Refusal kUnknownVersion{404, "游戏版本不存在！"};
constexpr Refusal kUnknownPlugin{404, "所选插件不存在！"};
constexpr Refusal kUnknownOrder{404, "订单不存在！"};
constexpr Refusal kAlreadyMember{409, "您已是永久会员，无需重复购买！"};
constexpr Refusal kStoreFailure{500, "服务器繁忙，请稍后再试！"};

constexpr const char* kMembershipName = "永久会员";

struct Envelope {
    int32_t code = 0;
    std::string message;

    static constexpr auto jsonFields() {
        return std::tuple{json::field("code", &Envelope::code), json::field("message", &Envelope::message)};
    }
};

// The HTTP status is 200 for refusals too; the refusal's own code travels in the body. The
// function shares its name with the json scope, and json::encode still works because a name before
// :: is never looked up as a function.
HttpReply json(std::string body) {
    return HttpReply{200, kJsonType, std::move(body)};
}

HttpReply refuse(const Refusal& refusal) {
    return json(json::encode(Envelope{refusal.code, refusal.message}));
}

template <typename T>
HttpReply success(T data, int32_t code = kSuccess) {
    ServiceReply<T> reply;
    reply.code = code;
    reply.message = "ok";
    reply.data = std::move(data);
    return json(json::encode(reply));
}

std::string field(const FormFields& fields, std::string_view key) {
    return formValue(fields, key).value_or(std::string());
}

// Two lower-case digits a byte, high half first: 0xAF gives "af". The case matters, since isHwid
// accepts no capitals and tokens are compared as text.
std::string hex(const unsigned char* bytes, size_t length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
    return out;
}

// The SHA-256 of a paid file's content, as its name and size make it: what the store says the file is,
// whatever the disk holds.
std::string paidFileSha256(const std::string& name, uint64_t size) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return {};
    }
    std::vector<char> chunk(1 << 20);
    // A file of 2,500,000 bytes is made and hashed in pieces of 1,048,576, 1,048,576 and 402,848,
    // so memory stays at one chunk whatever the size. A size of 0 skips the loop and gives the
    // hash of no input.
    for (uint64_t offset = 0; offset < size; offset += chunk.size()) {
        const size_t length = static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - offset));
        fillPaidBytes(name, offset, chunk.data(), length);
        EVP_DigestUpdate(context.get(), chunk.data(), length);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        return {};
    }
    return hex(digest, length);
}

std::string md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
        return {};
    return hex(digest, length);
}

// The ids of "7,3,12"; empty text for no plugin. Nothing for anything that is not such a list.
std::optional<std::vector<int32_t>> parseIdList(const std::string& text) {
    std::vector<int32_t> ids;
    if (text.empty())
        return ids;
    size_t start = 0;
    while (true) {
        // For "7,3,12" the commas are found at 1 and 3, so the pieces start at 0, 2 and 4. In the
        // last round comma is npos, and substr cuts the oversized count at the end of the text.
        // After a trailing comma start equals the size, which substr accepts and answers with an
        // empty piece.
        const size_t comma = text.find(',', start);
        const auto id = parseInt(std::string_view(text).substr(start, comma - start));
        if (!id)
            return std::nullopt;
        ids.push_back(*id);
        if (comma == std::string::npos)
            return ids;
        start = comma + 1;
    }
}

OrderRef toRef(const OrderedItem& item) {
    return OrderRef{item.id, item.name};
}

}  // namespace

// The form in which md5Hex writes an MD5. One spelling a device matters because the database
// compares hwid as plain text.
bool isHwid(const std::string& hwid) {
    if (hwid.size() != 32)
        return false;
    for (const char c : hwid) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// db is kept by reference and must outlive the service. The body uses the members, since the
// string parameters have been moved from. An advice of "/help" becomes baseUrl_ followed by
// "/help"; one that does not start with a slash stays as it is.
StoreService::StoreService(Catalogue catalogue, StoreDb& db, std::string baseUrl, std::string fileSecret)
    : catalogue_(std::move(catalogue)),
      db_(db),
      baseUrl_(std::move(baseUrl)),
      fileSecret_(std::move(fileSecret)) {
    if (catalogue_.options.advice.starts_with("/")) {
        catalogue_.options.advice = baseUrl_ + catalogue_.options.advice;
    }
}

std::string StoreService::imageUrl(int32_t gameId, const std::string& picture) const {
    return baseUrl_ + "/images/" + std::to_string(gameId) + "/" + picture + ".png";
}

// HMAC-SHA256 keyed with fileSecret_, as 64 hex digits. With end 1600 the signed text for a.zip is
// "file:a.zip:1600", without one "file:a.zip". Nothing is stored: isValidFileToken computes the
// token again from the same parts, so a changed secret ends the addresses handed out before. Empty
// when HMAC fails.
std::string StoreService::fileToken(const std::string& file, std::int64_t expires) const {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The end is signed with the name, so that an address cannot be given a later one.
    const std::string message =
        "file:" + file + (expires > 0 ? ":" + std::to_string(expires) : std::string());
    if (!HMAC(EVP_sha256(), fileSecret_.data(), static_cast<int>(fileSecret_.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &length)) {
        return {};
    }
    return hex(mac, length);
}

// The hash is computed at the first listing of a file and kept under its name. A failed hash stays
// empty and is tried again next time. A file that the catalogue does not know is still listed,
// with an empty sha256.
OrderFile StoreService::listedFile(const std::string& name, const std::string& file) const {
    std::string sha256;
    if (const PaidFile* paid = catalogue_.paidFile(file)) {
        // Held while the hash is computed, so threads that ask for the same new file at once
        // compute it one time; listings of other paid files wait as well.
        std::lock_guard lock(hashesLock_);
        auto& known = hashes_[file];
        if (known.empty()) {
            known = paidFileSha256(file, paid->bytes);
        }
        sha256 = known;
    }
    return OrderFile{0, name, fileUrl(file), file, sha256};
}

std::int64_t StoreService::now() const {
    return now_ ? now_() : static_cast<std::int64_t>(std::time(nullptr));
}

// Zero or less turns the end off. An empty clock leaves now() on the system time in seconds. now_
// is read without a lock, so set this before other threads use the service.
void StoreService::setFileTokenLifetime(std::int64_t seconds, std::function<std::int64_t()> clock) {
    fileTokenSeconds_ = seconds;
    now_ = std::move(clock);
}

std::string StoreService::fileUrl(const std::string& file) const {
    if (fileTokenSeconds_ <= 0) {
        return baseUrl_ + "/files/" + file + "?t=" + fileToken(file, 0);
    }
    // The end goes into the address in clear, as the check needs it to rebuild the signed text. At
    // time 1000 with a lifetime of 600, e is 1600, and the address works up to and including
    // second 1600.
    const std::int64_t expires = now() + fileTokenSeconds_;
    return baseUrl_ + "/files/" + file + "?t=" + fileToken(file, expires) + "&e=" + std::to_string(expires);
}

bool StoreService::isValidFileToken(const std::string& file, const std::string& token,
                                    const std::string& expires) const {
    std::int64_t end = 0;
    if (!expires.empty()) {
        // from_chars must use up the whole text, so "1600x" is refused. So is an end of 0 or less,
        // because fileToken signs those as an address without an end.
        const auto [last, error] = std::from_chars(expires.data(), expires.data() + expires.size(), end);
        if (error != std::errc() || last != expires.data() + expires.size() || end <= 0 || end < now()) {
            return false;
        }
    } else if (fileTokenSeconds_ > 0) {
        return false;  // addresses without an end are no longer handed out
    }
    const std::string expected = fileToken(file, end);
    // The sizes are compared first because CRYPTO_memcmp reads expected.size() bytes from both. It
    // takes the same time wherever the texts differ. An empty expected means HMAC failed, and
    // without that test an empty token would match it.
    return !expected.empty() && token.size() == expected.size() &&
           CRYPTO_memcmp(token.data(), expected.data(), expected.size()) == 0;
}

// Needs the exact text, so "01" is refused, and a method whose option is 0 counts as closed. The
// number returned is what the order stores as payby.
std::optional<int> StoreService::payMethod(const std::string& payby) const {
    if (payby == "1" && catalogue_.options.alipay != 0)
        return 1;
    if (payby == "2" && catalogue_.options.wxpay != 0)
        return 2;
    return std::nullopt;
}

HttpReply StoreService::catalogue(const FormFields& body) {
    const std::string hwid = field(body, "hwid");
    if (!isHwid(hwid))
        return refuse(kBadHwid);
    // The identifier is the MD5 of the machine description, so the store can check the two agree.
    if (md5Hex(field(body, "verify")) != hwid)
        return refuse(kVerifyMismatch);

    HomeData home;
    home.verify = 1;
    home.advanced = db_.isMember(hwid) ? 1 : 0;
    home.options = catalogue_.options;
    for (const auto& game : catalogue_.games) {
        home.items.push_back(GameItem{game.id, game.product, game.visible, imageUrl(game.id, "logo"),
                                      imageUrl(game.id, "icon")});
    }
    return success(std::move(home));
}

HttpReply StoreService::gameDetails(const FormFields& body) {
    if (!isHwid(field(body, "hwid")))
        return refuse(kBadHwid);
    const auto gameId = parseInt(field(body, "gameid"));
    const CatalogueGame* game = gameId ? catalogue_.game(*gameId) : nullptr;
    if (!game)
        return refuse(kUnknownGame);

    GameInfo info;
    info.id = game->id;
    info.product = game->product;
    info.visible = game->visible;
    info.logo = imageUrl(game->id, "logo");
    info.icon = imageUrl(game->id, "icon");
    GameProfile& profile = info.game;
    profile.title = game->title.empty() ? game->product : game->title;
    profile.score = game->score;
    profile.publisher = game->publisher;
    profile.release = game->release;
    profile.language = game->language;
    profile.category = game->category;
    profile.gift = game->gift;
    // Slides are numbered from 1: a count of 3 gives slide-1, slide-2 and slide-3, and 0 gives
    // none.
    for (int i = 1; i <= game->slides; ++i) {
        profile.slides.push_back(imageUrl(game->id, "slide-" + std::to_string(i)));
    }
    for (const auto& v : game->versions) {
        profile.items.push_back(
            VersionItem{v.id, v.product, true, v.desc, v.price, v.os, v.is64bit, v.visible});
    }
    for (const auto& p : game->plugins) {
        profile.plugins.push_back(PluginItem{p.id, p.product, p.price, p.selected});
    }
    return success(std::move(info));
}

HttpReply StoreService::create(const FormFields& body) {
    const std::string hwid = field(body, "hwid");
    if (!isHwid(hwid))
        return refuse(kBadHwid);
    const auto gameId = parseInt(field(body, "gameid"));
    if (!gameId)
        return refuse(kBadRequest);
    // Comes before versionid is read, as a membership needs none, and before the member check
    // below, so that a member who buys again is told so instead of being sent files.
    if (*gameId == kMembershipGameId) {
        return createMembershipOrder(hwid, field(body, "channel"), field(body, "payby"));
    }
    const auto versionId = parseInt(field(body, "versionid"));
    if (!versionId)
        return refuse(kBadRequest);
    // A member's create call is answered with the files at once, without an order.
    if (db_.isMember(hwid))
        return memberFiles(*gameId, *versionId);
    return createOrder(hwid, field(body, "channel"), *gameId, *versionId, field(body, "pluginsid"),
                       field(body, "payby"));
}

HttpReply StoreService::createMembership(const FormFields& body) {
    const std::string hwid = field(body, "hwid");
    if (!isHwid(hwid))
        return refuse(kBadHwid);
    return createMembershipOrder(hwid, field(body, "channel"), field(body, "payby"));
}

// Every check precedes placeOrder, so a refused call leaves no order in the database. The price
// comes from the catalogue and not from the form: a version at 30 with plugins at 5 and 2.5 makes
// 37.5.
HttpReply StoreService::createOrder(const std::string& hwid, const std::string& channel, int32_t gameId,
                                    int32_t versionId, const std::string& pluginIds,
                                    const std::string& payby) {
    const CatalogueGame* game = catalogue_.game(gameId);
    if (!game)
        return refuse(kUnknownGame);
    const CatalogueVersion* version = game->version(versionId);
    if (!version)
        return refuse(kUnknownVersion);
    const auto ids = parseIdList(pluginIds);
    if (!ids)
        return refuse(kBadRequest);
    const auto method = payMethod(payby);
    if (!method)
        return refuse(kBadPayMethod);

    StoredOrder order;
    order.hwid = hwid;
    order.channel = channel;
    order.game = {game->id, game->product};
    order.version = {version->id, version->product};
    order.payby = *method;
    order.price = version->price;
    std::set<int32_t> seen;
    for (const int32_t id : *ids) {
        const CataloguePlugin* plugin = game->plugin(id);
        if (!plugin)
            return refuse(kUnknownPlugin);
        // insert reports false for an id already in the set, so "7,7" is refused instead of being
        // charged twice.
        if (!seen.insert(id).second)
            return refuse(kBadRequest);
        order.plugins.push_back({plugin->id, plugin->product});
        order.price += plugin->price;
    }
    return placeOrder(order);
}

// A device may hold several unpaid membership orders, as only a paid one makes it a member.
// markPaid recognises the membership by kMembershipGameId in the game's id.
HttpReply StoreService::createMembershipOrder(const std::string& hwid, const std::string& channel,
                                              const std::string& payby) {
    if (catalogue_.options.pack == 0)
        return refuse(kMembershipClosed);
    if (db_.isMember(hwid))
        return refuse(kAlreadyMember);
    const auto method = payMethod(payby);
    if (!method)
        return refuse(kBadPayMethod);

    StoredOrder order;
    order.hwid = hwid;
    order.channel = channel;
    order.game = {kMembershipGameId, kMembershipName};
    order.version = {0, kMembershipName};
    order.payby = *method;
    order.price = catalogue_.options.price;
    return placeOrder(order);
}

// qrUrl takes no order number; qrImage reads the number and the hwid from the form when the
// picture is fetched.
HttpReply StoreService::placeOrder(const StoredOrder& order) {
    const auto number = db_.createOrder(order);
    if (!number)
        return refuse(kStoreFailure);
    if (log_)
        log_("order " + *number + " (" + order.game.name + "): pay at " + paymentUrl(*number));
    return success(CreateOrderResult{*number, qrUrl()});
}

HttpReply StoreService::memberFiles(int32_t gameId, int32_t versionId) {
    const CatalogueGame* game = catalogue_.game(gameId);
    if (!game)
        return refuse(kUnknownGame);
    const CatalogueVersion* version = game->version(versionId);
    if (!version)
        return refuse(kUnknownVersion);
    OrderFilesData data;
    data.status = 2;
    data.id = gameId;
    data.version = versionId;
    const std::set<std::string> unlisted = db_.unlistedFiles();
    for (const auto& d : version->files) {
        if (!unlisted.contains(d.file)) {
            data.files.push_back(listedFile(d.name, d.file));
        }
    }
    return success(std::move(data), kMemberFilesSuccess);
}

// The orders are built from the stored rows alone, so one whose game has left the catalogue still
// shows, with its old names.
HttpReply StoreService::orders(const FormFields& body) {
    const std::string hwid = field(body, "hwid");
    if (!isHwid(hwid))
        return refuse(kBadHwid);
    OrdersData data;
    data.advanced = db_.isMember(hwid) ? 1 : 0;
    for (const auto& stored : db_.ordersOf(hwid)) {
        OrderInfo info;
        info.hwid = stored.hwid;
        info.order = stored.order;
        info.status = static_cast<int16_t>(stored.status);
        info.qrcode = qrUrl();
        info.channel = stored.channel;
        info.game = toRef(stored.game);
        info.version = toRef(stored.version);
        for (const auto& p : stored.plugins) {
            info.plugins.push_back(toRef(p));
        }
        info.payby = static_cast<int16_t>(stored.payby);
        info.price = static_cast<float>(stored.price);
        info.create_at = stored.createdAt;
        info.pay_at = stored.paidAt;
        data.orders.push_back(std::move(info));
    }
    return success(std::move(data));
}

// verify is stored as sent and not compared with hwid, so a device that catalogue refuses for a
// mismatch can still report.
HttpReply StoreService::report(const FormFields& body) {
    const std::string hwid = field(body, "hwid");
    if (!isHwid(hwid))
        return refuse(kBadHwid);
    if (!db_.recordReport(hwid, field(body, "channel"), field(body, "verify")))
        return refuse(kStoreFailure);
    return json(json::encode(Envelope{kSuccess, "已收到，客服将尽快与您联系"}));
}

// An order of another device gets the same answer as a missing one. Success is a PNG and a refusal
// is JSON, both with HTTP 200, so the caller has to go by the content type.
HttpReply StoreService::qrImage(const FormFields& body) {
    const auto order = db_.findOrder(field(body, "order"));
    if (!order || order->hwid != field(body, "hwid"))
        return refuse(kUnknownOrder);
    std::string png = qrPng(paymentUrl(order->order));
    if (png.empty())
        return refuse(kStoreFailure);
    return HttpReply{200, "image/png", std::move(png)};
}

HttpReply StoreService::payStatus(const std::string& orderNumber, const FormFields& body) {
    const auto order = db_.findOrder(orderNumber);
    if (!order || order->hwid != field(body, "hwid"))
        return refuse(kUnknownOrder);
    return success(PayStatus{static_cast<int16_t>(order->status)});
}

HttpReply StoreService::startDownload(const FormFields& body) {
    const std::string hwid = field(body, "hwid");
    if (!isHwid(hwid))
        return refuse(kBadHwid);
    const auto gameId = parseInt(field(body, "gameid"));
    const auto versionId = parseInt(field(body, "versionid"));
    if (!gameId || !versionId)
        return refuse(kBadRequest);
    const CatalogueGame* game = catalogue_.game(*gameId);
    if (!game)
        return refuse(kUnknownGame);
    if (!game->version(*versionId))
        return refuse(kUnknownVersion);
    // The notice is recorded only for a device entitled to this very version, by membership or by
    // a paid order.
    if (!db_.isMember(hwid) && !db_.hasPaidOrder(hwid, *gameId, *versionId))
        return refuse(kNotBought);
    if (!db_.recordDownload(hwid, field(body, "channel"), *gameId, *versionId))
        return refuse(kStoreFailure);
    return json(json::encode(Envelope{kSuccess, "开始下载"}));
}

HttpReply StoreService::orderFiles(const FormFields& body) {
    const auto order = db_.findOrder(field(body, "order"));
    if (!order || order->hwid != field(body, "hwid"))
        return refuse(kUnknownOrder);
    if (order->status != 2)
        return refuse(kUnpaid);

    OrderFilesData data;
    data.status = 2;
    data.id = order->game.id;
    data.version = order->version.id;
    // A membership order has nothing to download itself; the games come through the member's create calls.
    if (const CatalogueGame* game = catalogue_.game(order->game.id)) {
        const std::set<std::string> unlisted = db_.unlistedFiles();
        auto add = [&](const std::vector<Delivery>& deliveries) {
            for (const auto& d : deliveries) {
                if (!unlisted.contains(d.file)) {
                    data.files.push_back(listedFile(d.name, d.file));
                }
            }
        };
        // A version or plugin that has left the catalogue since the purchase is passed over, and
        // the reply still succeeds with the files that remain.
        if (const CatalogueVersion* version = game->version(order->version.id))
            add(version->files);
        for (const auto& bought : order->plugins) {
            if (const CataloguePlugin* plugin = game->plugin(bought.id))
                add(plugin->files);
        }
    }
    return success(std::move(data));
}

}  // namespace devstore
