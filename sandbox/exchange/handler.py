"""HTTP face of the exchange: finds the endpoint, checks the signed calls and answers in JSON."""

from urllib.parse import unquote

from ..httpbase import Handler, Reply, json_reply
from ..money import AmountError
from . import auth, merchant, routes
from .call import ApiError, Call

_LOOPBACK_NAMES = ("127.0.0.1", "localhost", "[::1]")


class ExchangeHandler(Handler):
    def control(self, request):
        return self.server.context["control_api"].handle(request, self.client_address[0])

    def route(self, request):
        sandbox = self.server.context["sandbox"]
        world = sandbox.world
        if request.method == "GET" and request.path.startswith(merchant.INVOICE_PATH):
            call = Call(world, request, {}, self._base_url(request))
            with world.lock:
                return merchant.page(call, unquote(request.path[len(merchant.INVOICE_PATH) :]))
        endpoint, parts = routes.find(request.path)
        if endpoint is None:
            return json_reply({"error": "Unknown API call"}, 404)
        if request.method != "POST" and endpoint.signed:
            return json_reply({"error": "Signed calls are POST only"}, 405)
        fields = request.fields()
        call = Call(world, request, fields, self._base_url(request))
        with world.lock:
            try:
                if endpoint.signed:
                    call.key = auth.authenticate(world, request, fields)
                    auth.require_right(call.key, endpoint.rights)
                    call.account = world.accounts[call.key.login]
                answer = endpoint.run(call, *parts)
            except (ApiError, AmountError) as refusal:
                return json_reply({"error": str(refusal)})
        return answer if isinstance(answer, Reply) else json_reply(answer)

    def _base_url(self, request):
        """The exchange as the client named it, so invoice addresses match the app's own setting."""
        host = request.host
        name = host.rsplit(":", 1)[0] if not host.endswith("]") else host
        if name in _LOOPBACK_NAMES:
            return f"https://{host}"
        return self.server.base_url
