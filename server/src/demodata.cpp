/*
 * Seeds a store with repeatable demo data: code tables, places around each district's 동, two
 * customers with their users, riders, client books, and past and upcoming orders. One Seeder runs
 * fixed steps in order, and each step keeps in memory what it inserted (places_, users_, riders_,
 * bookClients_) for later steps to draw from by index. Places must therefore exist before users
 * and clients, and those and the riders before any order. Every random choice comes from one
 * generator with a fixed seed. Orders go through OrderBook; everything else goes through direct
 * INSERT statements.
 */
#include "demodata.h"

#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "orderbook.h"
#include "statement.h"
#include "tariff.h"

namespace server {
namespace {

// A district's centre coordinates and its 동 names; each 동 gets its own jittered centre around lon
// and lat.
struct District {
    const char* name;
    double lon, lat;
    std::vector<const char*> dongs;
};

// Built once on first call: 25 districts with 102 동, each of which yields four places in
// PlacesAround.
const std::vector<District>& Districts() {
    static const std::vector<District> d{
        {"강남구", 127.0473, 37.5172, {"역삼동", "삼성동", "논현동", "대치동", "압구정동"}},
        {"강동구", 127.1238, 37.5301, {"천호동", "길동", "명일동", "암사동"}},
        {"강북구", 127.0257, 37.6396, {"미아동", "수유동", "번동"}},
        {"강서구", 126.8495, 37.5509, {"화곡동", "등촌동", "가양동", "마곡동"}},
        {"관악구", 126.9515, 37.4784, {"신림동", "봉천동", "남현동"}},
        {"광진구", 127.0823, 37.5384, {"구의동", "자양동", "화양동", "광장동"}},
        {"구로구", 126.8874, 37.4954, {"구로동", "신도림동", "개봉동", "오류동"}},
        {"금천구", 126.8956, 37.4569, {"가산동", "독산동", "시흥동"}},
        {"노원구", 127.0568, 37.6542, {"상계동", "중계동", "하계동", "공릉동"}},
        {"도봉구", 127.0471, 37.6688, {"쌍문동", "방학동", "창동", "도봉동"}},
        {"동대문구", 127.0398, 37.5744, {"회기동", "청량리동", "장안동", "답십리동"}},
        {"동작구", 126.9393, 37.5124, {"노량진동", "상도동", "사당동", "흑석동"}},
        {"마포구", 126.9082, 37.5663, {"합정동", "서교동", "공덕동", "망원동", "상암동"}},
        {"서대문구", 126.9368, 37.5791, {"신촌동", "연희동", "홍제동", "북아현동"}},
        {"서초구", 127.0324, 37.4837, {"서초동", "반포동", "방배동", "양재동", "잠원동"}},
        {"성동구", 127.0369, 37.5633, {"성수동", "왕십리동", "금호동", "옥수동"}},
        {"성북구", 127.0167, 37.5894, {"성북동", "돈암동", "정릉동", "길음동"}},
        {"송파구", 127.1059, 37.5145, {"잠실동", "가락동", "문정동", "석촌동", "방이동"}},
        {"양천구", 126.8665, 37.5169, {"목동", "신정동", "신월동"}},
        {"영등포구", 126.8962, 37.5264, {"여의도동", "영등포동", "당산동", "문래동"}},
        {"용산구", 126.9650, 37.5326, {"이태원동", "한남동", "용산동", "효창동"}},
        {"은평구", 126.9227, 37.6027, {"불광동", "응암동", "녹번동", "진관동"}},
        {"종로구", 126.9791, 37.5735, {"청운동", "삼청동", "혜화동", "종로1가동", "사직동"}},
        {"중구", 126.9979, 37.5641, {"명동", "소공동", "을지로동", "신당동", "회현동"}},
        {"중랑구", 127.0928, 37.6063, {"면목동", "상봉동", "묵동", "망우동"}},
    };
    return d;
}

// Landmarks with the 동 they stand in.
struct Landmark {
    const char* name;
    const char* type;
    const char* dong;
};

// A landmark is placed only if its dong matches a 동 of Districts(); all 26 listed here do.
const std::vector<Landmark>& Landmarks() {
    static const std::vector<Landmark> l{
        {"강남역", "역", "역삼동"},           {"교대역", "역", "서초동"},
        {"서울역", "역", "회현동"},           {"홍대입구역", "역", "서교동"},
        {"잠실역", "역", "잠실동"},           {"신촌역", "역", "신촌동"},
        {"여의도역", "역", "여의도동"},       {"종각역", "역", "종로1가동"},
        {"을지로입구역", "역", "을지로동"},   {"건대입구역", "역", "화양동"},
        {"삼성역", "역", "삼성동"},           {"사당역", "역", "사당동"},
        {"신림역", "역", "신림동"},           {"왕십리역", "역", "왕십리동"},
        {"노원역", "역", "상계동"},           {"목동역", "역", "목동"},
        {"가산디지털단지역", "역", "가산동"}, {"구로디지털단지역", "역", "구로동"},
        {"천호역", "역", "천호동"},           {"청량리역", "역", "청량리동"},
        {"코엑스", "빌딩", "삼성동"},         {"63빌딩", "빌딩", "여의도동"},
        {"롯데월드타워", "빌딩", "잠실동"},   {"서울시청", "관공서", "소공동"},
        {"양재시민의숲", "공원", "양재동"},   {"마곡나루역", "역", "마곡동"},
    };
    return l;
}

const char* const kSurnames[] = {"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임",
                                 "한", "오", "서", "신", "권", "황", "안", "송", "류", "홍"};
const char* const kGivenNames[] = {"민준", "서연", "도윤", "하은", "지호", "수아", "예준",
                                   "지유", "시우", "서윤", "주원", "하린", "지훈", "민서",
                                   "건우", "채원", "현우", "지민", "우진", "수빈"};
const char* const kCompanyHeads[] = {"한빛", "대성", "세광", "미래", "동방", "새한", "우리", "태평",
                                     "청솔", "한결", "금강", "보람", "누리", "다온", "해든"};
const char* const kCompanySuffixes[] = {"상사",     "물산",     "전자", "디자인", "인쇄", "유통",
                                        "법무법인", "세무회계", "건축", "의료기", "출판", "광고"};
const char* const kDepartments[] = {"총무팀", "영업팀", "관리부", "기획실", "구매팀", "물류팀", "회계팀"};

class Seeder {
  public:
    // The fixed seed makes every run draw the same sequence, so names, places and the order mix
    // repeat; only the times move with now.
    Seeder(Database& db, std::int64_t now) : db_(db), now_(now), rng_(20240501u) {}

    // AddUser and ClientBooks read places_, and the order steps index users_, riders_ and
    // bookClients_, so each step needs the ones before it.
    void Run() {
        CodeTables();
        PlacesAround();
        Customers();
        Riders();
        ClientBooks();
        PastOrders();
        UpcomingOrders();
    }

  private:
    // What orders need of a user: the id from RETURNING, the customer number, the names copied
    // onto orders, and placeIndex for the origin through PlaceAt.
    struct UserInfo {
        std::int64_t id;
        int customer;
        std::string name, dept, company;
        std::size_t placeIndex;
    };
    // A book entry of customer 1, kept so DemoOrder can send to it with its contact.
    struct BookClient {
        std::string company, name, phone;
        Place place;
    };
    // A jittered 동 centre; landmarks are placed around it.
    struct DongCentre {
        std::string dong, district;
        double lon, lat;
    };

    // Gives 0 to n-1 from the remainder of a raw draw; n must be positive.
    int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
    // Steps of range/10000 within [-range, range]: a draw of 15000 gives +0.5 × range, and a draw
    // of 0 gives -range.
    double Jitter(double range) { return (Pick(20001) - 10000) / 10000.0 * range; }
    template <std::size_t N>
    const char* From(const char* const (&list)[N]) {
        return list[Pick(static_cast<int>(N))];
    }
    std::string Digits(int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s.push_back(static_cast<char>('0' + Pick(10)));
        return s;
    }
    // Each draw in its own statement: the operands of + have no fixed order of evaluation.
    std::string Landline() {
        // Gives e.g. "02-345-6789": an exchange from 200 to 999, then four digits.
        std::string s = "02-" + std::to_string(200 + Pick(800)) + "-";
        return s + Digits(4);
    }
    std::string Mobile() {
        std::string s = "010-" + Digits(4) + "-";
        return s + Digits(4);
    }
    std::string PersonName() {
        std::string s = From(kSurnames);
        return s + From(kGivenNames);
    }
    // Six fixed decimals: 127.0473 becomes "127.047300".
    static std::string Coord(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6f", v);
        return buf;
    }

    void Code(const char* service, const char* code, const char* name) {
        Statement st(db_, "INSERT INTO code_tables (service, code, name) VALUES (?, ?, ?)");
        st.Bind(1, service).Bind(2, code).Bind(3, name).Run();
    }

    // The 188 vehicle codes are those DemoOrder forms as 18801 + kind, and the 148 payment codes
    // are the ones in DemoOrder's kPayCodes.
    void CodeTables() {
        for (auto [c, n] : {std::pair{"1", "현금"}, {"2", "신용"}, {"3", "카드"}, {"4", "송금"}})
            Code("148", c, n);
        for (auto [c, n] : {std::pair{"1", "편도"}, {"2", "왕복"}, {"3", "경유"}, {"4", "긴급"}})
            Code("186", c, n);
        for (auto [c, n] : {std::pair{"1", "서류"}, {"2", "소화물"}, {"3", "박스"}, {"4", "중량물"}})
            Code("187", c, n);
        for (auto [c, n] : {std::pair{"18801", "오토바이"},
                            {"18802", "다마스"},
                            {"18803", "라보"},
                            {"18804", "화물"},
                            {"18805", "지하철"},
                            {"18806", "배달"}})
            Code("188", c, n);
        for (auto [c, n] :
             {std::pair{"1", "카고"}, {"2", "탑차"}, {"3", "윙바디"}, {"4", "냉동탑"}, {"5", "리프트"}})
            Code("190", c, n);
        for (auto [c, n] : {std::pair{"1", "1톤"},
                            {"2", "1.4톤"},
                            {"3", "2.5톤"},
                            {"4", "3.5톤"},
                            {"5", "5톤"},
                            {"6", "11톤"}})
            Code("191", c, n);
        for (auto [c, n] : {std::pair{"3", "기업은행"},
                            {"4", "국민은행"},
                            {"11", "농협은행"},
                            {"20", "우리은행"},
                            {"23", "SC제일은행"},
                            {"81", "하나은행"},
                            {"88", "신한은행"},
                            {"90", "카카오뱅크"}})
            Code("G", c, n);
    }

    void AddPlace(const char* type, const std::string& district, const std::string& dong,
                  const std::string& display, const std::string& detail, double lon, double lat) {
        // The code grows by 137 per place, so each is distinct: the first place gets 1100000137
        // and the second 1100000274.
        std::string code = std::to_string(1100000000LL + static_cast<long long>(places_.size() + 1) * 137);
        Statement st(
            db_,
            "INSERT INTO places (poi_type, code, area1, area2, area3, display, detail, phone, lon, lat) "
            "VALUES (?, ?, '서울특별시', ?, ?, ?, ?, ?, ?, ?)");
        st.Bind(1, type).Bind(2, code).Bind(3, district).Bind(4, dong).Bind(5, display).Bind(6, detail);
        st.Bind(7, Landline()).Bind(8, lon).Bind(9, lat).Run();
        // The in-memory copy gives later steps the code, areas and coordinates without reading the
        // row back.
        places_.push_back({0, type, code, "서울특별시", district, dong, display, detail, "", lon, lat});
    }

    // Each 동 gets a centre within 0.02° of longitude and 0.015° of latitude of its district's, a 동
    // place there, and three spots within 0.004° of it.
    void PlacesAround() {
        static const char* const kSpots[] = {"주민센터", "우체국", "초등학교"};
        for (const District& d : Districts()) {
            for (const char* dong : d.dongs) {
                double lon = d.lon + Jitter(0.02);
                double lat = d.lat + Jitter(0.015);
                dongCentre_.push_back({dong, d.name, lon, lat});
                AddPlace("동", d.name, dong, dong, std::string(dong) + " 일대", lon, lat);
                std::string stem(dong);
                // Drops a trailing 동 (three bytes in UTF-8): 역삼동 gives 역삼, so its spot reads
                // 역삼주민센터. A name only three bytes long is kept whole.
                if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "동") == 0)
                    stem.resize(stem.size() - 3);
                for (const char* spot : kSpots) {
                    double x = lon + Jitter(0.004);
                    double y = lat + Jitter(0.004);
                    // Comparing pointers with kSpots[2] singles out the school spot as 학교; the
                    // other two become 관공서.
                    AddPlace(spot == kSpots[2] ? "학교" : "관공서", d.name, dong, stem + spot,
                             std::string(d.name) + " " + dong + " " + stem + spot, x, y);
                }
            }
        }
        // Landmarks come after all 동 places, each within 0.003° of its 동's centre.
        for (const Landmark& l : Landmarks())
            for (const auto& c : dongCentre_)
                if (c.dong == l.dong) {
                    double x = c.lon + Jitter(0.003);
                    double y = c.lat + Jitter(0.003);
                    AddPlace(l.type, c.district, c.dong, l.name, l.name, x, y);
                    // Takes the first centre with that name, so each landmark is added once even
                    // if two districts shared a 동 name.
                    break;
                }
    }

    // Wraps the index by the place count, so fixed indexes such as AddUser's 40 stay in range;
    // places_ must not be empty.
    const Place& PlaceAt(std::size_t i) const { return places_[i % places_.size()]; }
    const Place& RandomPlace() {
        return PlaceAt(static_cast<std::size_t>(Pick(static_cast<int>(places_.size()))));
    }

    void Customers() {
        Statement cust(db_, "INSERT INTO customers (id, branch, customer_no, company) VALUES (?, ?, ?, ?)");
        // The same statement runs twice with new bindings; ids 1 and 2 are the customer numbers
        // every later step uses.
        cust.Bind(1, 1).Bind(2, "1000").Bind(3, "20001").Bind(4, "한빛물산").Run();
        cust.Bind(1, 2).Bind(2, "2000").Bind(3, "30001").Bind(4, "대성전자").Run();
        // users_ ends up in this order: 0 and 1 are the enabled users of customer 1, 2 is the
        // disabled one, and 3 is customer 2's user; the order steps index it by this.
        AddUser(1, kDemoLogin, "K0000001", true, "한빛물산", "총무팀", "김민준", "현금", 0);
        AddUser(1, kDemoSecondLogin, "K0000002", true, "한빛물산", "영업팀", "이서연", "카드", 0);
        AddUser(1, kDemoDisabledLogin, "K0000003", false, "한빛물산", "관리부", "박지훈", "현금", 0);
        AddUser(2, kOtherCustomerLogin, "K0000004", true, "대성전자", "구매팀", "최유진", "신용", 40);
    }

    void AddUser(int customer, const DemoLogin& login, const char* key, bool enabled, const char* company,
                 const char* dept, const char* name, const char* payment, std::size_t placeIndex) {
        const Place& p = PlaceAt(placeIndex);
        Statement st(
            db_,
            "INSERT INTO users (customer_id, login_id, password, account_key, enabled, company, dept, "
            "user_name, phone, ext, fax, mobile, payment_name, email, place_code, place_x, place_y, "
            "area1, area2, area3, display, address, memo, bank_code, account_no, holder, sms_dispatch, "
            "sms_ad) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, 'Y', 'N') RETURNING id");
        // At most one draw per statement keeps the order of draws fixed, as in Landline.
        std::string address = p.area1 + " " + p.area2 + " " + p.area3 + " " + std::to_string(100 + Pick(900));
        address += "-" + std::to_string(1 + Pick(40)) + " " + company + "빌딩 ";
        address += std::to_string(2 + Pick(12)) + "층";
        std::string accountNo = Digits(6) + "-";
        accountNo += Digits(2) + "-";
        accountNo += Digits(6);
        // The 26 values follow the 26 ? marks in order; sms_dispatch and sms_ad are literals in
        // the text.
        st.Next(customer).Next(login.loginId).Next(login.password).Next(key);
        st.Next(enabled ? 1 : 0).Next(company).Next(dept).Next(name);
        st.Next(Landline()).Next(std::to_string(100 + Pick(800))).Next(Landline()).Next(Mobile());
        st.Next(payment).Next(std::string(login.loginId) + "@example.co.kr");
        st.Next(p.code).Next(Coord(p.lon)).Next(Coord(p.lat));
        st.Next(p.area1).Next(p.area2).Next(p.area3).Next(p.display).Next(address);
        st.Next("정문 경비실에 맡겨 주세요").Next("4").Next(accountNo);
        st.Next(name);
        // RETURNING id yields one row; stepping until Step returns false leaves the new user's id
        // in id.
        std::int64_t id = 0;
        while (st.Step()) id = st.Int(0);
        users_.push_back({id, customer, name, dept, company, placeIndex});
    }

    void Riders() {
        Statement st(db_, "INSERT INTO riders (rider_no, name, phone) VALUES (?, ?, ?)");
        // Twenty riders numbered 7001 to 7020; the kept copies are what MarkDispatched receives
        // for past orders.
        for (int i = 0; i < 20; ++i) {
            Rider r{std::to_string(7001 + i), PersonName(), Mobile()};
            st.Bind(1, r.number).Bind(2, r.name).Bind(3, r.phone).Run();
            riders_.push_back(r);
        }
    }

    void ClientBooks() {
        Statement st(
            db_,
            "INSERT INTO clients (customer_id, company, name, dept, phone1, phone2, ext, place_code, area1, "
            "area2, area3, display, detail, lon, lat, memo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, "
            "?, ?)");
        static const char* const kMemos[] = {"",          "",           "오전 배송 선호", "도착 전 전화 요망",
                                             "주말 휴무", "경비실 보관"};
        // Customer 1 gets 50 entries and customer 2 gets 12, but only customer 1's are kept, since
        // DemoOrder uses the book only for that customer.
        for (int customer = 1; customer <= 2; ++customer) {
            int count = customer == 1 ? 50 : 12;
            for (int n = 0; n < count; ++n) {
                const Place& p = RandomPlace();
                std::string company = From(kCompanyHeads);
                company += From(kCompanySuffixes);
                std::string name = PersonName();
                std::string phone1 = Landline();
                // The 16 values follow the 16 ? marks in order.
                st.Next(customer).Next(company).Next(name).Next(From(kDepartments));
                st.Next(phone1).Next(Mobile()).Next(std::to_string(100 + Pick(800)));
                st.Next(p.code).Next(p.area1).Next(p.area2).Next(p.area3).Next(p.display);
                st.Next(p.detail).Next(Coord(p.lon)).Next(Coord(p.lat)).Next(From(kMemos)).Run();
                if (customer == 1) bookClients_.push_back({company, name, phone1, p});
            }
        }
    }

    static OrderPlace OrderPlaceOf(const Place& p) {
        OrderPlace o;
        o.code = p.code;
        o.area1 = p.area1;
        o.area2 = p.area2;
        o.area3 = p.area3;
        o.display = p.display;
        // The order request carries the latitude column first, as the client's place records do.
        o.x = Coord(p.lat);
        o.y = Coord(p.lon);
        // The address joins the area names with the place's detail text.
        o.address = p.area1 + " " + p.area2 + " " + p.area3 + " " + p.detail;
        return o;
    }

    // An order of the user accepted at that time, to a client of the book or to some place.
    NewOrder DemoOrder(const UserInfo& u, std::int64_t acceptedAt) {
        NewOrder o;
        o.customerId = u.customer;
        o.userId = u.id;
        o.acceptedAt = acceptedAt;
        o.orderer = u.name;
        o.dept = u.dept;
        o.phone = Landline();
        o.mobile = Mobile();
        o.origin = OrderPlaceOf(PlaceAt(u.placeIndex));
        o.origin.company = u.company;
        const Place* to = nullptr;
        // Customer 1 sends to a book client when Pick(3) is 1 or 2, two draws in three. Customer
        // 2's orders always go to a random place.
        if (u.customer == 1 && Pick(3) > 0) {
            const BookClient& c =
                bookClients_[static_cast<std::size_t>(Pick(static_cast<int>(bookClients_.size())))];
            to = &c.place;
            // As the order form sends a client picked from the book: its contact and 전화1.
            o.destination = OrderPlaceOf(c.place);
            o.destination.name = c.name;
            o.destination.phone = c.phone;
            o.destination.company = c.company;
        } else {
            to = &RandomPlace();
            o.destination = OrderPlaceOf(*to);
        }
        int vehicleRoll = Pick(10);
        // Rolls split 6/2/1/1: 0–5 give kind 0, 6–7 kind 1, 8 kind 3 and 9 kind 4. That means
        // vehicles 18801, 18802, 18804 and 18805; kind 2 is never drawn.
        int kind = vehicleRoll < 6 ? 0 : vehicleRoll < 8 ? 1 : vehicleRoll < 9 ? 3 : 4;
        o.kind = "10";
        // Route 1 on eight draws in ten, else 1 to 4, so route 1 comes out 80% + 20%/4 = 85% of
        // the time.
        o.route = std::to_string(1 + (Pick(10) < 8 ? 0 : Pick(4)));
        o.vehicle = std::to_string(18801 + kind);
        // Cargo options only go with the cargo truck (kind 3); "0" means none.
        o.cargo1 = kind == 3 ? std::to_string(1 + Pick(6)) : std::string(1, '0');
        o.cargo2 = kind == 3 ? std::to_string(1 + Pick(5)) : std::string(1, '0');
        o.goods = std::to_string(1 + Pick(4));
        // Parallel lists indexed by one draw: cash and card each 3 in 9, credit 2 in 9, transfer 1
        // in 9.
        static const char* const kPayCodes[] = {"1", "1", "1", "3", "3", "3", "2", "2", "4"};
        static const char* const kPayNames[] = {"현금", "현금", "현금", "카드", "카드",
                                                "카드", "신용", "신용", "송금"};
        int pay = Pick(9);
        o.payment = kPayCodes[pay];
        o.paymentName = kPayNames[pay];
        const Place& from = PlaceAt(u.placeIndex);
        // The fee depends on the vehicle and the straight-line distance from the user's own place
        // to the destination.
        double km = StraightDistanceKm(from.lon, from.lat, to->lon, to->lat);
        o.fee = FeeForVehicle(o.vehicle, km);
        // Only cash and card orders carry the fee in their own column; credit and transfer orders
        // leave both at 0.
        o.cash = o.payment == "1" ? o.fee : 0;
        o.card = o.payment == "3" ? o.fee : 0;
        static const char* const kMessages[] = {
            "", "", "파손주의", "부재시 경비실", "급송 부탁드립니다", "서류 봉투 2개"};
        o.message = From(kMessages);
        return o;
    }

    // Reserves the order for the first ten-minute mark of the order form's time picker at or after `at`.
    static void Reserve(NewOrder& o, std::int64_t at) {
        std::time_t t = static_cast<std::time_t>(at);
        std::tm tm{};
        localtime_r(&t, &tm);
        // Rounds up unless already on a mark. For example, 14:03:20 becomes 14:10:00, and 14:10:00
        // stays. At 14:57 the minute becomes 60, which mktime turns into 15:00.
        if (tm.tm_sec > 0 || tm.tm_min % 10 > 0) tm.tm_min += 10 - tm.tm_min % 10;
        tm.tm_sec = 0;
        // -1 lets mktime work out daylight saving for the rounded time.
        tm.tm_isdst = -1;
        o.reservedAt = std::mktime(&tm);
        // The text is the first 16 characters of FormatLocalTime's output for the rounded time.
        o.reservation = FormatLocalTime(*o.reservedAt).substr(0, 16);
    }

    void PastOrders() {
        OrderBook book(db_);
        std::time_t t = static_cast<std::time_t>(now_);
        std::tm tm{};
        localtime_r(&t, &tm);
        // Today's local midnight; each day below counts back from it.
        tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
        for (int day = 60; day >= 1; --day) {
            std::tm d = tm;
            // mktime folds a day below 1 into the months before, so going 60 days back crosses
            // month ends.
            d.tm_mday -= day;
            d.tm_isdst = -1;
            std::int64_t midnight = std::mktime(&d);
            // One to six orders a day.
            int perDay = 1 + Pick(6);
            for (int k = 0; k < perDay; ++k) {
                // Eight draws in ten pick user 0 or 1, the rest pick user 3; the disabled user 2
                // gets no order.
                const UserInfo& u = users_[static_cast<std::size_t>(Pick(10) < 8 ? Pick(2) : 3)];
                // Accepted from 08:00 to before 19:00: 8 × 3600 plus up to 39599 seconds.
                NewOrder o = DemoOrder(u, midnight + 8 * 3600 + Pick(11 * 3600));
                // Some were reserved for later that day (22:00 at the latest): they moved on only from then,
                // and were completed before the day ended.
                if (Pick(8) == 0) Reserve(o, o.acceptedAt + 3600 * (1 + Pick(3)));
                const std::int64_t start = o.reservedAt.value_or(o.acceptedAt);
                std::int64_t no = book.Insert(o);
                const Rider& r = riders_[static_cast<std::size_t>(Pick(static_cast<int>(riders_.size())))];
                // Dispatched 300 to 1199 seconds after start and completed 2400 to 5999 seconds
                // after it. A 22:00 start is therefore done by 23:39:59.
                book.MarkDispatched(no, start + 300 + Pick(900), r);
                book.MarkCompleted(no, start + 2400 + Pick(3600));
            }
        }
    }

    // Local time of the day `days` after the day of `now`, at hh:mm.
    std::int64_t DayAt(int days, int hour, int minute) const {
        std::time_t t = static_cast<std::time_t>(now_);
        std::tm tm{};
        localtime_r(&t, &tm);
        // days may be negative or run past the month end; mktime normalizes it, so DayAt(-1, ...)
        // on the 1st falls on the last day of the month before.
        tm.tm_mday += days;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = 0;
        tm.tm_isdst = -1;
        return std::mktime(&tm);
    }

    // Reservations taken the day before for two hours after `now` and for tomorrow afternoon: they wait
    // as 접수 until their time comes. The day of `now` itself holds no demo order.
    void UpcomingOrders() {
        OrderBook book(db_);
        // Accepted yesterday at 17:10 by user 0 and reserved for two hours after now, rounded up
        // to the next ten-minute mark.
        NewOrder soon = DemoOrder(users_[0], DayAt(-1, 17, 10));
        Reserve(soon, now_ + 2 * 3600);
        book.Insert(soon);
        NewOrder tomorrow = DemoOrder(users_[1], DayAt(-1, 17, 30));
        Reserve(tomorrow, DayAt(1, 14, 40));
        book.Insert(tomorrow);
    }

    Database& db_;
    std::int64_t now_;
    std::mt19937 rng_;
    std::vector<Place> places_;
    std::vector<DongCentre> dongCentre_;
    std::vector<UserInfo> users_;
    std::vector<Rider> riders_;
    std::vector<BookClient> bookClients_;
};

}  // namespace

// now is the reference: past orders fill the 60 days before its day, and the reservations fall
// around it.
void SeedDemoData(Database& db, std::int64_t now) {
    Seeder(db, now).Run();
}

}  // namespace server
