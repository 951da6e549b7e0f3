#include "net/lan_ip.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

namespace vimo::engine {

std::string detect_lan_ip() {
    namespace ip = boost::asio::ip;
    boost::asio::io_context ioc;
    ip::udp::socket sock(ioc);
    boost::system::error_code ec;
    sock.open(ip::udp::v4(), ec);
    if (!ec) sock.bind(ip::udp::endpoint(ip::address_v4::any(), 0), ec);
    // A UDP connect sends nothing; it only makes the OS pick the route.
    if (!ec) sock.connect(ip::udp::endpoint(ip::make_address_v4("8.8.8.8"), 80), ec);
    ip::udp::endpoint local;
    if (!ec) local = sock.local_endpoint(ec);
    sock.close(ec);
    if (local.address().is_v4() && !local.address().is_unspecified() && local.port() != 0) {
        return local.address().to_string();
    }
    return "127.0.0.1";
}

}  // namespace vimo::engine
