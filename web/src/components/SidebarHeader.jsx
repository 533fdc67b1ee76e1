export default function SidebarHeader({ info }) {
  return (
    <header className="sidebar-header">
      <div>KANDREL</div>
      <div className="sidebar-product">FernWhistle</div>
      {info?.server ? <div className="sidebar-server">{info.server}/{info.database}</div> : null}
    </header>
  );
}
