"""A small client of Vorlanex's control socket.

Requests go out as an 8-byte big-endian length followed by one finished
flatbuffer whose root is Vorlanex.API.Command; replies come back as an 8-byte
little-endian length followed by the reply table. Commands that answer
nothing (or fail) send no reply at all, so every wait for a reply is bounded.

The readers and builders are the ones flatc generates from the schema; put
their directory on sys.path (or PYTHONPATH) before importing this module.
"""

import socket
import struct
import time
from dataclasses import dataclass, field
from typing import List, Optional, Tuple

import flatbuffers

from Vorlanex.API import (AddCollection, AddGranule, AddVariable, BoolResult, BucketInfo, Collection, Command,
                          DataBucket, DatetimeResult, ExtractionListResult, GetRenderingCfg, GetVariableId,
                          GranuleData, GranuleListResult, GranuleMetadata, Grid, IDFDescriptor, LookAt,
                          RenderableIdResult, RenderableListResult, RenderingCfg, RenderingCfgResult, SearchGranules,
                          SelectVariable, SelectVariableByLabel, SetAltitude, SetCurrentDatetime, SetNearestMode,
                          SetRenderingCfg, SetTimespan, SetTimestep, SourceListResult, Tag, TimespanListResult,
                          TimespanResult, TimestepListResult, TimestepResult, Variable)
from Vorlanex.API.CollectionId import CollectionId as CollectionIdStruct
from Vorlanex.API.CollectionId import CreateCollectionId
from Vorlanex.API.Color import CreateColor
from Vorlanex.API.GCP import CreateGCP
from Vorlanex.API.OpCode import OpCode
from Vorlanex.API.Payload import Payload
from Vorlanex.API.RenderableId import CreateRenderableId

# The flatc Python generator names a module's builder functions after the
# table, and a function can shadow the class of the same name (AddGranule):
# the reader classes are taken from their modules explicitly.
_DatetimeResult = DatetimeResult.DatetimeResult
_TimespanListResult = TimespanListResult.TimespanListResult
_TimespanResult = TimespanResult.TimespanResult
_TimestepListResult = TimestepListResult.TimestepListResult
_TimestepResult = TimestepResult.TimestepResult
_BoolResult = BoolResult.BoolResult
_GranuleListResult = GranuleListResult.GranuleListResult
_RenderableListResult = RenderableListResult.RenderableListResult
_RenderingCfgResult = RenderingCfgResult.RenderingCfgResult
_ExtractionListResult = ExtractionListResult.ExtractionListResult
_SourceListResult = SourceListResult.SourceListResult
_RenderableIdResult = RenderableIdResult.RenderableIdResult


@dataclass(frozen=True, order=True)
class Rid:
    """A renderable: a collection's variable, or one granule's variable."""
    granule_level: bool = False
    source_id: int = 0
    collection_id: int = 0
    granule_id: int = 0
    variable_id: int = 0


@dataclass
class Cfg:
    """The wire's rendering configuration, field for field."""
    id: Rid = field(default_factory=Rid)
    rendered: bool = False
    log_scale: bool = False
    min: float = 0.0
    max: float = 0.0
    opacity: float = 0.0
    z_index: float = 0.0
    color: Tuple[int, int, int] = (0, 0, 0)
    colormap: str = ""
    render_method: int = 0
    particles_count: int = 0
    particles_ttl: int = 0
    streamline_length: int = 0
    streamline_spring: float = 0.0
    interpolation: int = 0


@dataclass
class Resolution:
    uri: str
    resolution: float = 0.0
    width: int = 0
    height: int = 0
    nx: int = 0
    ny: int = 0
    gcps: List[Tuple[float, float, int, int]] = field(default_factory=list)  # lon, lat, i, j
    extra_value: int = 0


@dataclass
class Granule:
    source_id: int = 0
    collection_id: int = 0
    granule_id: int = 0
    data_id: str = ""
    data_model: int = 0
    start: int = 0  # milliseconds
    stop: int = 0
    resolutions: List[Resolution] = field(default_factory=list)
    title: Optional[str] = None  # None: not present


@dataclass
class Bucket:
    """One field's values pushed with AddGranule."""
    width: int
    height: int
    data: bytes
    channels: int = 1
    data_type: int = 4  # 4: 32-bit floats, otherwise bytes
    offsets: List[float] = field(default_factory=lambda: [0.0])
    scale_factors: List[float] = field(default_factory=lambda: [1.0])
    fill_values: List[float] = field(default_factory=lambda: [-999.0])


@dataclass
class VariableInfo:
    id: int
    label: str
    units: str
    fields: List[str]
    tags: List[Tuple[str, str]]
    render_method: int


@dataclass
class CollectionInfo:
    id: Rid
    label: str
    must_be_current: bool
    x_seamless: bool
    y_seamless: bool
    tags: List[Tuple[str, str]]
    variables: List[VariableInfo]


@dataclass
class SourceInfo:
    id: int
    label: str
    description: str
    tags: List[Tuple[str, str]]


@dataclass
class ExtractionInfo:
    id: Rid
    dims: Tuple[int, int, int]
    values: List[float]
    uri: str
    fields: List[str]
    start: int
    stop: int
    shape: List[Tuple[float, float, int, int]] = field(default_factory=list)  # lon, lat, i, j
    gcps: List[Tuple[float, float, int, int]] = field(default_factory=list)
    fill_values: List[float] = field(default_factory=list)


def _text(value) -> str:
    return value.decode("utf-8", "replace") if value is not None else ""


def _rid(struct_reader) -> Rid:
    if struct_reader is None:
        return Rid()
    collection = struct_reader.Collection(CollectionIdStruct())
    return Rid(bool(struct_reader.GranuleLevel()), collection.SourceId(), collection.CollectionId(),
               struct_reader.GranuleId(), struct_reader.VariableId())


def _make_rid(builder, rid: Rid):
    return CreateRenderableId(builder, rid.granule_level, rid.source_id, rid.collection_id, rid.granule_id,
                              rid.variable_id)


def _strings(builder, texts):
    offsets = [builder.CreateString(text) for text in texts]
    builder.StartVector(4, len(offsets), 4)
    for offset in reversed(offsets):
        builder.PrependUOffsetTRelative(offset)
    return builder.EndVector()


def _tables(builder, offsets):
    builder.StartVector(4, len(offsets), 4)
    for offset in reversed(offsets):
        builder.PrependUOffsetTRelative(offset)
    return builder.EndVector()


def _floats(builder, values):
    builder.StartVector(4, len(values), 4)
    for value in reversed(values):
        builder.PrependFloat32(value)
    return builder.EndVector()


def _tags(builder, tags):
    offsets = []
    for name, value in tags:
        name_offset = builder.CreateString(name)
        value_offset = builder.CreateString(value)
        Tag.TagStart(builder)
        Tag.TagAddName(builder, name_offset)
        Tag.TagAddValue(builder, value_offset)
        offsets.append(Tag.TagEnd(builder))
    return _tables(builder, offsets)


def _read_tags(reader, count_name="TagsLength", item_name="Tags"):
    count = getattr(reader, count_name)()
    tags = []
    for index in range(count):
        tag = getattr(reader, item_name)(index)
        tags.append((_text(tag.Name()), _text(tag.Value())))
    return tags


def _timespan(table) -> Tuple[str, int, int]:
    return (_text(table.Label()), table.Past(), table.Future())


def _timestep(table) -> Tuple[str, int]:
    return (_text(table.Label()), table.Step())


def _label_payload(table_module, label: str):
    """The payload of SetTimespan or SetTimestep: a label alone."""
    def payload(b):
        text = b.CreateString(label)
        table_module.Start(b)
        table_module.AddLabel(b, text)
        return table_module.End(b)
    return payload


def search_payload(collections: List[Tuple[int, int]], start: int = 0, stop: int = 0, current: int = 0,
                   spatial_constraint: float = 0.0):
    """The payload of SearchGranules over (source id, collection id) pairs."""
    def payload(b):
        SearchGranules.SearchGranulesStartCollectionsVector(b, len(collections))
        for source_id, collection_id in reversed(collections):
            CreateCollectionId(b, source_id, collection_id)
        vector = b.EndVector()
        SearchGranules.SearchGranulesStart(b)
        SearchGranules.SearchGranulesAddCurrent(b, current)
        SearchGranules.SearchGranulesAddStart(b, start)
        SearchGranules.SearchGranulesAddStop(b, stop)
        SearchGranules.SearchGranulesAddSpatialConstraint(b, spatial_constraint)
        SearchGranules.SearchGranulesAddCollections(b, vector)
        return SearchGranules.SearchGranulesEnd(b)
    return payload


def frame(message: bytes) -> bytes:
    """A request on the wire: big-endian length, then the message."""
    return struct.pack(">Q", len(message)) + message


def command(opcode: int, payload_type: int = 0, payload_fn=None, initial_size: int = 1024) -> bytes:
    """A finished Command buffer; payload_fn(builder) returns the payload table's offset."""
    builder = flatbuffers.Builder(initial_size)
    payload = payload_fn(builder) if payload_fn is not None else None
    Command.CommandStart(builder)
    Command.CommandAddOpcode(builder, opcode)
    if payload is not None:
        Command.CommandAddPayloadType(builder, payload_type)
        Command.CommandAddPayload(builder, payload)
    builder.Finish(Command.CommandEnd(builder))
    return bytes(builder.Output())


class ClientError(Exception):
    pass


class VorlanexClient:
    """One connection to the control socket. Every wait ends after timeout seconds."""

    def __init__(self, host: str, port: int, timeout: float = 10.0):
        self.host = host
        self.port = port
        self.timeout = timeout
        self.sock: Optional[socket.socket] = None

    # Connection and framing.

    def connect(self) -> "VorlanexClient":
        self.sock = socket.create_connection((self.host, self.port), timeout=self.timeout)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        return self

    def close(self):
        if self.sock is not None:
            self.sock.close()
            self.sock = None

    def __enter__(self):
        return self.connect()

    def __exit__(self, *exc):
        self.close()

    def send_raw(self, data: bytes):
        self.sock.sendall(data)

    def send(self, message: bytes):
        self.sock.sendall(frame(message))

    def _read_exactly(self, count: int, deadline: float) -> Optional[bytes]:
        chunks = []
        remaining = count
        while remaining > 0:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self.sock.settimeout(left)
            try:
                chunk = self.sock.recv(min(remaining, 1 << 20))
            except socket.timeout:
                return None
            if not chunk:
                raise ClientError("connection closed by the viewer")
            chunks.append(chunk)
            remaining -= len(chunk)
        return b"".join(chunks)

    def read_reply(self, timeout: Optional[float] = None) -> Optional[bytes]:
        """The next reply's body, or None when none starts within timeout."""
        deadline = time.monotonic() + (self.timeout if timeout is None else timeout)
        header = self._read_exactly(8, deadline)
        if header is None:
            return None
        (size,) = struct.unpack("<Q", header)
        # A reply that started is read whole, with the full time-out again.
        body = self._read_exactly(size, time.monotonic() + self.timeout)
        if body is None:
            raise ClientError("reply of {} bytes cut short".format(size))
        return body

    def pending(self, timeout: float = 0.3) -> bool:
        """Whether any byte arrives within timeout (a reply nobody asked for)."""
        self.sock.settimeout(timeout)
        try:
            data = self.sock.recv(1, socket.MSG_PEEK)
        except socket.timeout:
            return False
        return len(data) > 0

    def ask(self, message: bytes) -> bytes:
        self.send(message)
        reply = self.read_reply()
        if reply is None:
            raise ClientError("no reply within {} s".format(self.timeout))
        return reply

    def sync(self) -> int:
        """A round trip after commands that answer nothing: once it returns,
        every request sent before it has taken effect. Returns the datetime."""
        return self.get_current_datetime()

    # Time.

    def set_current_datetime(self, datetime: int):
        def payload(b):
            SetCurrentDatetime.SetCurrentDatetimeStart(b)
            SetCurrentDatetime.SetCurrentDatetimeAddDatetime(b, datetime)
            return SetCurrentDatetime.SetCurrentDatetimeEnd(b)
        self.send(command(OpCode.SetCurrentDatetime, Payload.SetCurrentDatetime, payload))

    def get_current_datetime(self) -> int:
        reply = self.ask(command(OpCode.GetCurrentDatetime))
        return _DatetimeResult.GetRootAs(reply, 0).Datetime()

    def _ask_optional(self, message: bytes, timeout: Optional[float]) -> Optional[bytes]:
        """For requests that may fail: the reply, or None when none comes."""
        self.send(message)
        return self.read_reply(timeout)

    def list_timespans(self) -> List[Tuple[str, int, int]]:
        result = _TimespanListResult.GetRootAs(self.ask(command(OpCode.ListTimespans)), 0)
        return [_timespan(result.Timespans(i)) for i in range(result.TimespansLength())]

    def set_timespan(self, label: str):
        self.send(command(OpCode.SetTimespan, Payload.SetTimespan, _label_payload(SetTimespan, label)))

    def get_timespan(self, timeout: Optional[float] = None) -> Optional[Tuple[str, int, int]]:
        reply = self._ask_optional(command(OpCode.GetTimespan), timeout)
        return _timespan(_TimespanResult.GetRootAs(reply, 0).Timespan()) if reply is not None else None

    def list_timesteps(self) -> List[Tuple[str, int]]:
        result = _TimestepListResult.GetRootAs(self.ask(command(OpCode.ListTimesteps)), 0)
        return [_timestep(result.Timesteps(i)) for i in range(result.TimestepsLength())]

    def set_timestep(self, label: str):
        self.send(command(OpCode.SetTimestep, Payload.SetTimestep, _label_payload(SetTimestep, label)))

    def get_timestep(self, timeout: Optional[float] = None) -> Optional[Tuple[str, int]]:
        reply = self._ask_optional(command(OpCode.GetTimestep), timeout)
        return _timestep(_TimestepResult.GetRootAs(reply, 0).Timestep()) if reply is not None else None

    def get_nearest_mode(self) -> bool:
        return bool(_BoolResult.GetRootAs(self.ask(command(OpCode.GetNearestMode)), 0).Value())

    def get_nearest_in_day_mode(self) -> bool:
        return bool(_BoolResult.GetRootAs(self.ask(command(OpCode.GetNearestInDayMode)), 0).Value())

    def _set_mode(self, opcode: int, value: bool):
        def payload(b):
            SetNearestMode.SetNearestModeStart(b)
            SetNearestMode.SetNearestModeAddValue(b, value)
            return SetNearestMode.SetNearestModeEnd(b)
        self.send(command(opcode, Payload.SetNearestMode, payload))

    def set_nearest_mode(self, value: bool):
        self._set_mode(OpCode.SetNearestMode, value)

    def set_nearest_in_day_mode(self, value: bool):
        self._set_mode(OpCode.SetNearestInDayMode, value)

    # Granule search.

    def search_granules(self, collections: List[Tuple[int, int]], start: int, stop: int, current: int = 0,
                        spatial_constraint: float = 0.0) -> List[Granule]:
        payload = search_payload(collections, start, stop, current, spatial_constraint)
        reply = self.ask(command(OpCode.SearchGranules, Payload.SearchGranules, payload))
        result = _GranuleListResult.GetRootAs(reply, 0)
        granules = []
        for index in range(result.GranulesLength()):
            g = result.Granules(index)
            resolutions = []
            for r in range(g.ResolutionsLength()):
                res = g.Resolutions(r)
                grid = res.Grid()
                gcps = []
                if grid is not None:
                    for k in range(grid.GcpsLength()):
                        p = grid.Gcps(k)
                        gcps.append((p.Lon(), p.Lat(), p.I(), p.J()))
                resolutions.append(Resolution(_text(res.Uri()), res.Resolution(), res.Width(), res.Height(),
                                              grid.Nx() if grid else 0, grid.Ny() if grid else 0, gcps,
                                              res.ExtraValue()))
            granules.append(Granule(g.SourceId(), g.CollectionId(), g.GranuleId(), _text(g.DataId()),
                                    g.DataModel(), g.Start(), g.Stop(), resolutions,
                                    _text(g.Title()) if g.HasTitle() else None))
        return granules

    # Local collections and pushed granules.

    def add_collection(self, collection_id: int, label: str, tags=(), must_be_current=False):
        def payload(b):
            label_offset = b.CreateString(label)
            tags_offset = _tags(b, list(tags))
            Collection.CollectionStart(b)
            Collection.CollectionAddId(b, _make_rid(b, Rid(False, 1, collection_id)))
            Collection.CollectionAddMustBeCurrent(b, must_be_current)
            Collection.CollectionAddLabel(b, label_offset)
            Collection.CollectionAddTags(b, tags_offset)
            collection = Collection.CollectionEnd(b)
            AddCollection.AddCollectionStart(b)
            AddCollection.AddCollectionAddCollection(b, collection)
            return AddCollection.AddCollectionEnd(b)
        self.send(command(OpCode.AddCollection, Payload.AddCollection, payload))

    def add_variable(self, collection_id: int, variable_id: int, label: str, units: str, fields: List[str],
                     tags=()):
        def payload(b):
            label_offset = b.CreateString(label)
            units_offset = b.CreateString(units)
            fields_offset = _strings(b, fields)
            tags_offset = _tags(b, list(tags))
            Variable.VariableStart(b)
            Variable.VariableAddId(b, variable_id)
            Variable.VariableAddLabel(b, label_offset)
            Variable.VariableAddUnits(b, units_offset)
            Variable.VariableAddFields(b, fields_offset)
            Variable.VariableAddTags(b, tags_offset)
            variable = Variable.VariableEnd(b)
            AddVariable.AddVariableStart(b)
            AddVariable.AddVariableAddId(b, _make_rid(b, Rid(False, 1, collection_id, 0, variable_id)))
            AddVariable.AddVariableAddVariable(b, variable)
            return AddVariable.AddVariableEnd(b)
        self.send(command(OpCode.AddVariable, Payload.AddVariable, payload))

    @staticmethod
    def add_granule_message(granule: Granule, fields: List[str], buckets: List[Bucket]) -> bytes:
        size = 1024 + sum(len(bucket.data) for bucket in buckets)

        def payload(b):
            bucket_offsets = []
            for bucket in buckets:
                data = b.CreateByteVector(bucket.data)
                offsets = _floats(b, bucket.offsets)
                scales = _floats(b, bucket.scale_factors)
                fills = _floats(b, bucket.fill_values)
                BucketInfo.BucketInfoStart(b)
                BucketInfo.BucketInfoAddChannels(b, bucket.channels)
                BucketInfo.BucketInfoAddWidth(b, bucket.width)
                BucketInfo.BucketInfoAddHeight(b, bucket.height)
                BucketInfo.BucketInfoAddDataType(b, bucket.data_type)
                BucketInfo.BucketInfoAddOffsets(b, offsets)
                BucketInfo.BucketInfoAddScaleFactors(b, scales)
                BucketInfo.BucketInfoAddFillValues(b, fills)
                info = BucketInfo.BucketInfoEnd(b)
                DataBucket.DataBucketStart(b)
                DataBucket.DataBucketAddInfo(b, info)
                DataBucket.DataBucketAddData(b, data)
                bucket_offsets.append(DataBucket.DataBucketEnd(b))
            buckets_vector = _tables(b, bucket_offsets)
            fields_vector = _strings(b, fields)
            GranuleData.GranuleDataStart(b)
            GranuleData.GranuleDataAddFields(b, fields_vector)
            GranuleData.GranuleDataAddBuckets(b, buckets_vector)
            data_offset = GranuleData.GranuleDataEnd(b)

            resolution_offsets = []
            for res in granule.resolutions:
                Grid.GridStartGcpsVector(b, len(res.gcps))
                for lon, lat, i, j in reversed(res.gcps):
                    CreateGCP(b, lon, lat, i, j)
                gcps = b.EndVector()
                Grid.GridStart(b)
                Grid.GridAddNx(b, res.nx)
                Grid.GridAddNy(b, res.ny)
                Grid.GridAddGcps(b, gcps)
                grid = Grid.GridEnd(b)
                uri = b.CreateString(res.uri)
                IDFDescriptor.IDFDescriptorStart(b)
                IDFDescriptor.IDFDescriptorAddUri(b, uri)
                IDFDescriptor.IDFDescriptorAddResolution(b, res.resolution)
                IDFDescriptor.IDFDescriptorAddWidth(b, res.width)
                IDFDescriptor.IDFDescriptorAddHeight(b, res.height)
                IDFDescriptor.IDFDescriptorAddGrid(b, grid)
                IDFDescriptor.IDFDescriptorAddExtraValue(b, res.extra_value)
                resolution_offsets.append(IDFDescriptor.IDFDescriptorEnd(b))
            resolutions = _tables(b, resolution_offsets)
            data_id = b.CreateString(granule.data_id)
            title = b.CreateString(granule.title) if granule.title is not None else None
            GranuleMetadata.GranuleMetadataStart(b)
            GranuleMetadata.GranuleMetadataAddSourceId(b, granule.source_id)
            GranuleMetadata.GranuleMetadataAddCollectionId(b, granule.collection_id)
            GranuleMetadata.GranuleMetadataAddGranuleId(b, granule.granule_id)
            GranuleMetadata.GranuleMetadataAddDataId(b, data_id)
            GranuleMetadata.GranuleMetadataAddDataModel(b, granule.data_model)
            GranuleMetadata.GranuleMetadataAddStart(b, granule.start)
            GranuleMetadata.GranuleMetadataAddStop(b, granule.stop)
            GranuleMetadata.GranuleMetadataAddResolutions(b, resolutions)
            if title is not None:
                GranuleMetadata.GranuleMetadataAddHasTitle(b, True)
                GranuleMetadata.GranuleMetadataAddTitle(b, title)
            metadata = GranuleMetadata.GranuleMetadataEnd(b)
            AddGranule.AddGranuleStart(b)
            AddGranule.AddGranuleAddGranule(b, metadata)
            AddGranule.AddGranuleAddData(b, data_offset)
            return AddGranule.AddGranuleEnd(b)
        return command(OpCode.AddGranule, Payload.AddGranule, payload, size)

    def add_granule(self, granule: Granule, fields: List[str], buckets: List[Bucket]):
        self.send(self.add_granule_message(granule, fields, buckets))

    # Rendering configurations.

    def list_renderables(self) -> List[Tuple[Rid, str]]:
        result = _RenderableListResult.GetRootAs(self.ask(command(OpCode.ListRenderables)), 0)
        return [(_rid(result.Ids(i)), _text(result.Uris(i))) for i in range(result.IdsLength())]

    def set_rendering_cfg(self, cfg: Cfg):
        def payload(b):
            colormap = b.CreateString(cfg.colormap)
            RenderingCfg.RenderingCfgStart(b)
            RenderingCfg.RenderingCfgAddRendered(b, cfg.rendered)
            RenderingCfg.RenderingCfgAddLogScale(b, cfg.log_scale)
            RenderingCfg.RenderingCfgAddMin(b, cfg.min)
            RenderingCfg.RenderingCfgAddMax(b, cfg.max)
            RenderingCfg.RenderingCfgAddOpacity(b, cfg.opacity)
            RenderingCfg.RenderingCfgAddZIndex(b, cfg.z_index)
            RenderingCfg.RenderingCfgAddColor(b, CreateColor(b, *cfg.color))
            RenderingCfg.RenderingCfgAddColormap(b, colormap)
            RenderingCfg.RenderingCfgAddRenderMethod(b, cfg.render_method)
            RenderingCfg.RenderingCfgAddParticlesCount(b, cfg.particles_count)
            RenderingCfg.RenderingCfgAddParticlesTtl(b, cfg.particles_ttl)
            RenderingCfg.RenderingCfgAddStreamlineLength(b, cfg.streamline_length)
            RenderingCfg.RenderingCfgAddStreamlineSpring(b, cfg.streamline_spring)
            RenderingCfg.RenderingCfgAddId(b, _make_rid(b, cfg.id))
            RenderingCfg.RenderingCfgAddInterpolation(b, cfg.interpolation)
            table = RenderingCfg.RenderingCfgEnd(b)
            SetRenderingCfg.SetRenderingCfgStart(b)
            SetRenderingCfg.SetRenderingCfgAddCfg(b, table)
            return SetRenderingCfg.SetRenderingCfgEnd(b)
        self.send(command(OpCode.SetRenderingCfg, Payload.SetRenderingCfg, payload))

    def get_rendering_cfg(self, rid: Rid, timeout: Optional[float] = None) -> Optional[Cfg]:
        def payload(b):
            GetRenderingCfg.GetRenderingCfgStart(b)
            GetRenderingCfg.GetRenderingCfgAddId(b, _make_rid(b, rid))
            return GetRenderingCfg.GetRenderingCfgEnd(b)
        reply = self._ask_optional(command(OpCode.GetRenderingCfg, Payload.GetRenderingCfg, payload), timeout)
        if reply is None:
            return None
        c = _RenderingCfgResult.GetRootAs(reply, 0).Cfg()
        color = c.Color()
        return Cfg(_rid(c.Id()), bool(c.Rendered()), bool(c.LogScale()), c.Min(), c.Max(), c.Opacity(),
                   c.ZIndex(), (color.R(), color.G(), color.B()) if color is not None else (0, 0, 0),
                   _text(c.Colormap()), c.RenderMethod(), c.ParticlesCount(), c.ParticlesTtl(),
                   c.StreamlineLength(), c.StreamlineSpring(), c.Interpolation())

    # Camera and selection.

    def reset_camera(self):
        self.send(command(OpCode.ResetCamera))

    def zoom_in(self):
        self.send(command(OpCode.ZoomIn))

    def zoom_out(self):
        self.send(command(OpCode.ZoomOut))

    def set_altitude(self, metres: float):
        def payload(b):
            SetAltitude.SetAltitudeStart(b)
            SetAltitude.SetAltitudeAddAltitude(b, metres)
            return SetAltitude.SetAltitudeEnd(b)
        self.send(command(OpCode.SetAltitude, Payload.SetAltitude, payload))

    def look_at(self, lon: float, lat: float):
        def payload(b):
            LookAt.LookAtStart(b)
            LookAt.LookAtAddLon(b, lon)
            LookAt.LookAtAddLat(b, lat)
            return LookAt.LookAtEnd(b)
        self.send(command(OpCode.LookAt, Payload.LookAt, payload))

    def select_variable(self, rid: Rid, selected: bool = True, exclusive: bool = False):
        def payload(b):
            SelectVariable.SelectVariableStart(b)
            SelectVariable.SelectVariableAddId(b, _make_rid(b, rid))
            SelectVariable.SelectVariableAddSelected(b, selected)
            SelectVariable.SelectVariableAddExclusive(b, exclusive)
            return SelectVariable.SelectVariableEnd(b)
        self.send(command(OpCode.SelectVariable, Payload.SelectVariable, payload))

    def select_variable_by_label(self, collection_label: str, variable_label: str, selected: bool = True,
                                 exclusive: bool = False):
        def payload(b):
            collection = b.CreateString(collection_label)
            variable = b.CreateString(variable_label)
            SelectVariableByLabel.SelectVariableByLabelStart(b)
            SelectVariableByLabel.SelectVariableByLabelAddCollectionLabel(b, collection)
            SelectVariableByLabel.SelectVariableByLabelAddVariableLabel(b, variable)
            SelectVariableByLabel.SelectVariableByLabelAddSelected(b, selected)
            SelectVariableByLabel.SelectVariableByLabelAddExclusive(b, exclusive)
            return SelectVariableByLabel.SelectVariableByLabelEnd(b)
        self.send(command(OpCode.SelectVariableByLabel, Payload.SelectVariableByLabel, payload))

    def get_variable_id(self, collection_label: str, variable_label: str) -> Rid:
        def payload(b):
            collection = b.CreateString(collection_label)
            variable = b.CreateString(variable_label)
            GetVariableId.GetVariableIdStart(b)
            GetVariableId.GetVariableIdAddCollectionLabel(b, collection)
            GetVariableId.GetVariableIdAddVariableLabel(b, variable)
            return GetVariableId.GetVariableIdEnd(b)
        reply = self.ask(command(OpCode.GetVariableId, Payload.GetVariableId, payload))
        return _rid(_RenderableIdResult.GetRootAs(reply, 0).Id())

    # Sources and extractions.

    def list_sources(self) -> Tuple[List[SourceInfo], List[CollectionInfo]]:
        result = _SourceListResult.GetRootAs(self.ask(command(OpCode.ListSources)), 0)
        sources = []
        for index in range(result.SourcesLength()):
            s = result.Sources(index)
            sources.append(SourceInfo(s.Id(), _text(s.Label()), _text(s.Description()), _read_tags(s)))
        collections = []
        for index in range(result.CollectionsLength()):
            c = result.Collections(index)
            variables = []
            for v in range(c.VariablesLength()):
                var = c.Variables(v)
                variables.append(VariableInfo(var.Id(), _text(var.Label()), _text(var.Units()),
                                              [_text(var.Fields(k)) for k in range(var.FieldsLength())],
                                              _read_tags(var), var.RenderMethod()))
            collections.append(CollectionInfo(_rid(c.Id()), _text(c.Label()), bool(c.MustBeCurrent()),
                                              bool(c.XSeamless()), bool(c.YSeamless()), _read_tags(c),
                                              variables))
        return sources, collections

    def get_extraction(self) -> List[ExtractionInfo]:
        result = _ExtractionListResult.GetRootAs(self.ask(command(OpCode.GetExtraction)), 0)
        extractions = []
        for index in range(result.ExtractionsLength()):
            e = result.Extractions(index)
            points = [(p.Lon(), p.Lat(), p.I(), p.J()) for p in (e.Shape(k) for k in range(e.ShapeLength()))]
            gcps = [(p.Lon(), p.Lat(), p.I(), p.J()) for p in (e.Gcps(k) for k in range(e.GcpsLength()))]
            extractions.append(ExtractionInfo(_rid(e.Id()), (e.Dim0(), e.Dim1(), e.Dim2()),
                                              [e.Values(k) for k in range(e.ValuesLength())], _text(e.Uri()),
                                              [_text(e.Fields(k)) for k in range(e.FieldsLength())],
                                              e.Start(), e.Stop(), points, gcps,
                                              [e.ExtraValues(k) for k in range(e.ExtraValuesLength())]))
        return extractions
