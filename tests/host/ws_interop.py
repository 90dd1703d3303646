"""An independent WebSocket peer for the interoperation tests.

  ws_interop.py client PORT        connect to ws://127.0.0.1:PORT/, print the
                                   key and accept of the handshake, send one
                                   text frame, report how the connection ends
  ws_interop.py server [bad]       serve one connection on a free port (printed
                                   first); answer the first binary message
                                   with 128 random bytes; "bad" spoils the
                                   accept value of the upgrade reply

Every mode ends by itself within a few seconds.
"""

import asyncio
import os
import sys

import websockets
import websockets.legacy.server

LIMIT_S = 20


async def client(port):
    uri = "ws://127.0.0.1:%d/" % port
    async with websockets.connect(uri, compression=None, open_timeout=LIMIT_S) as ws:
        print("ACCEPT", ws.request_headers["Sec-WebSocket-Key"],
              ws.response_headers["Sec-WebSocket-Accept"], flush=True)
        await ws.send("hola")
        try:
            await asyncio.wait_for(ws.recv(), LIMIT_S)
            print("MESSAGE", flush=True)
        except websockets.ConnectionClosed:
            print("CLOSED", flush=True)


async def server(bad):
    if bad:
        original = websockets.legacy.server.build_response

        def spoiled(headers, key):
            original(headers, key + "x")

        websockets.legacy.server.build_response = spoiled

    done = asyncio.get_running_loop().create_future()

    async def handler(ws, path=None):
        try:
            message = await asyncio.wait_for(ws.recv(), LIMIT_S)
            if isinstance(message, bytes):
                await ws.send(os.urandom(128))
                await asyncio.wait_for(ws.recv(), LIMIT_S)
        except (websockets.ConnectionClosed, asyncio.TimeoutError):
            pass
        finally:
            if not done.done():
                done.set_result(True)

    async with websockets.serve(handler, "127.0.0.1", 0, compression=None) as srv:
        port = srv.sockets[0].getsockname()[1]
        print(port, flush=True)
        try:
            await asyncio.wait_for(done, LIMIT_S)
        except asyncio.TimeoutError:
            pass


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "client":
        asyncio.run(asyncio.wait_for(client(int(sys.argv[2])), LIMIT_S))
    elif len(sys.argv) >= 2 and sys.argv[1] == "server":
        asyncio.run(server(len(sys.argv) >= 3 and sys.argv[2] == "bad"))
    else:
        sys.exit(2)


if __name__ == "__main__":
    main()
